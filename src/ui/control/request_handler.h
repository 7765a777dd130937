// What the control server answers to a whole request: the refusals, the
// routes, and the headers every reply carries. Runs on the server's threads
// (see http_server.cc for which).
#pragma once

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>
#include <string>
#include <string_view>

#include "src/ui/control/api.h"
#include "src/ui/control/http/reply_bytes.h"
#include "src/ui/control/http/request_policy.h"

namespace vistrel {

using Request = boost::beast::http::request<boost::beast::http::string_body>;

// What the request checks look at, as views into the request.
RequestView viewOf(const Request& request);

// Whether answering may wait for something outside the server: a save, a
// window move, a process start. Such requests are handled off the I/O thread.
bool mayBlock(const Request& request);

// The reply to a request; `port` is the server's own, which the Host check needs.
Reply handleRequest(const Request& request, int port, ControlApi& api);

// A reply with the given status and content, fitted to the request: its
// version, keep-alive, and no body for HEAD.
Reply makeReply(const Request& request, boost::beast::http::status status, std::string_view contentType,
                std::string body);

// A plain-text refusal after which the connection closes: for requests that
// could not be read whole.
Reply refusal(boost::beast::http::status status, std::string body);

}  // namespace vistrel
