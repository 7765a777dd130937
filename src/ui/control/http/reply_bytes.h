// A reply of the control server and the bytes it goes out as.
#pragma once

// Beast's string_view header defines a stream operator that needs <ostream>
// seen first; nothing here writes to a stream.
#include <ostream>

#include <boost/beast/http/status.hpp>
#include <string>
#include <string_view>

namespace vistrel {

// Every reply carries X-Content-Type-Options and X-Frame-Options, and a
// Content-Security-Policy: no other site may show any of this in a frame,
// where one click on a framed page would run its actions as the page's own
// requests.
inline constexpr std::string_view kFramePolicy = "frame-ancestors 'none'";

struct Reply {
  boost::beast::http::status status = boost::beast::http::status::ok;
  unsigned version = 11;  // the request's: 10 for HTTP/1.0
  bool keepAlive = true;
  bool headOnly = false;         // a reply to HEAD: the body's length and no body
  std::string_view contentType;  // no Content-Type when empty
  // A page that can go either way: Content-Encoding when the body is
  // compressed ("gzip"), and Vary: Accept-Encoding on both forms.
  bool negotiated = false;
  std::string_view contentEncoding;
  std::string_view policy = kFramePolicy;
  // The page's own policy stands after Content-Length, where it has always
  // been (it replaced the common one after the length was set).
  bool policyAfterLength = false;
  std::string_view allow;  // an Allow field when not empty
  std::string body;
};

// Appends the reply as it goes out: status line, fields, blank line, body.
// The fields, their order and their spelling are part of the reply's
// contract, byte for byte.
void appendReplyBytes(const Reply& reply, std::string& out);

}  // namespace vistrel
