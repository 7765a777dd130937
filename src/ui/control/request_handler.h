// What the control server answers to a whole request: the refusals, the
// routes, and the headers every reply carries. Runs on the server's threads
// (see http_server.cc for which).
#pragma once

#include <boost/beast/http/status.hpp>
#include <string>
#include <string_view>

#include "src/ui/control/api.h"
#include "src/ui/control/http/parsed_request.h"
#include "src/ui/control/http/reply_bytes.h"

namespace vistrel {

// The reply to a request.
Reply handleRequest(const ParsedRequest& request, ControlApi& api);

// A reply with the given status and content, fitted to the request: its
// version, keep-alive, and no body for HEAD.
Reply makeReply(const ParsedRequest& request, boost::beast::http::status status, std::string_view contentType,
                std::string body);

// A plain-text refusal after which the connection closes: for requests that
// could not be read whole.
Reply refusal(boost::beast::http::status status, std::string body);

}  // namespace vistrel
