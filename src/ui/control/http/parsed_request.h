// A complete request read once into what the handler needs: its route, the
// request policy's verdict, how the reply is to be framed, and the body.
// The header fields are walked once, at the end of the request, so fields
// that came in a chunked body's trailer count as much as the others. Pure.
#pragma once

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/verb.hpp>
#include <string>

#include "src/ui/control/http/request_policy.h"

namespace vistrel {

using Request = boost::beast::http::request<boost::beast::http::string_body>;

// Owns all it holds (no views into the request), so a request handled on a
// worker carries nothing else along.
struct ParsedRequest {
  Route route = Route::kPage;
  RequestVerdict verdict = RequestVerdict::kAllowed;
  boost::beast::http::verb method = boost::beast::http::verb::get;
  unsigned version = 11;  // 10 for HTTP/1.0
  bool keepAlive = true;
  bool acceptsGzip = false;
  std::string body;
};

// The parsed form of a complete request, whose body it takes; `port` is the
// server's own, which the Host check needs.
ParsedRequest parseRequest(Request request, int port);

// Whether answering may wait for something outside the server: a save, a
// window move, a process start. Such requests are handled off the I/O thread.
bool mayBlock(const ParsedRequest& request);

}  // namespace vistrel
