/*
 * Turns raw request text into a Beast request, as if read from the wire, and checks what
 * parseRequest derives from it: the route, the verdict, and the facts a reply depends on. A
 * refused request is still described in full, so its rows expect a route, version and keep-alive
 * choice as well. The second test skips the parsing and asks, for a route and method set by hand,
 * whether handling may block.
 */
#include "src/ui/control/http/parsed_request.h"

#include <gtest/gtest.h>

#include <boost/beast/http/parser.hpp>
#include <string>
#include <vector>

namespace vistrel {
namespace {

namespace http = boost::beast::http;

// The local Host and Origin values below are written with this same port; change them together.
constexpr int kPort = 8080;

// A request as the server's parser reads it from the wire.
Request fromWire(const std::string& raw) {
  http::request_parser<http::string_body> parser;
  // Without eager, put stops after the header even when more bytes are at hand, and requests with
  // a body would not be done after the single call.
  parser.eager(true);
  boost::beast::error_code error;
  parser.put(boost::asio::buffer(raw), error);
  // The ASSERT macros need a function that returns void, so a failure here is recorded and the
  // request is returned all the same.
  EXPECT_FALSE(error) << raw;
  EXPECT_TRUE(parser.is_done()) << raw;
  return parser.release();
}

struct Expected {
  Route route;
  RequestVerdict verdict;
  http::verb method;
  // Beast's number for the version: major times ten plus minor, so HTTP/1.0 is 10 and HTTP/1.1 is
  // 11.
  unsigned version;
  // Without a Connection field, 1.1 stays open; the 1.0 row stays open because it asks for
  // keep-alive.
  bool keepAlive;
  bool acceptsGzip;
  std::string body;
};

TEST(ParsedRequest, ReadsEverythingTheHandlerNeedsInOnePass) {
  // HTTP/1.1 needs exactly one Host: none, or two even if equal, is a bad request, while a single
  // one naming another machine is forbidden. LocalHost in any case passes too, and a 1.0 request
  // may leave the field out.
  const std::string host = "Host: 127.0.0.1:8080\r\n";
  // One such Origin lets a POST through, but the same local value twice is refused, and so is a
  // repeated Sec-Fetch-Site. Reads differ by route: with a foreign Origin the status is still
  // served, the hotkeys are not.
  const std::string local = "Origin: http://127.0.0.1:8080\r\n";
  using V = RequestVerdict;
  struct Case {
    const char* why;
    std::string raw;
    Expected parsed;
  };
  // Beast adds trailer fields to the header fields, so a Host after the last chunk becomes a
  // second Host and the request is bad, not merely forbidden. A target in absolute form names its
  // own host, and that one is checked even when the Host field is local. For Connection and
  // Accept-Encoding the first field wins and later ones are ignored. The body is kept as sent,
  // with only the chunk framing removed: "{}{}" stays four bytes here, since decoding it is not
  // the parser's work.
  const std::vector<Case> cases = {
      {"status",
       "GET /api/status HTTP/1.1\r\n" + host + "\r\n",
       {Route::kStatus, V::kAllowed, http::verb::get, 11, true, false, ""}},
      {"names in any case",
       "GET /api/view?x HTTP/1.1\r\nhOST: LocalHost:8080\r\ncONNECTION: Close\r\n\r\n",
       {Route::kView, V::kAllowed, http::verb::get, 11, false, false, ""}},
      {"1.0 without Host",
       "HEAD /api/check HTTP/1.0\r\nConnection: keep-alive\r\n\r\n",
       {Route::kCheck, V::kAllowed, http::verb::head, 10, true, false, ""}},
      {"1.1 without Host",
       "GET / HTTP/1.1\r\n\r\n",
       {Route::kPage, V::kBadRequest, http::verb::get, 11, true, false, ""}},
      {"two Hosts",
       "GET / HTTP/1.1\r\n" + host + host + "\r\n",
       {Route::kPage, V::kBadRequest, http::verb::get, 11, true, false, ""}},
      {"foreign Host",
       "GET /guide HTTP/1.1\r\nHost: evil.example:8080\r\n\r\n",
       {Route::kGuide, V::kForbidden, http::verb::get, 11, true, false, ""}},
      {"the first Connection field counts",
       "GET / HTTP/1.1\r\n" + host + "Connection: keep-alive\r\nConnection: close\r\n\r\n",
       {Route::kPage, V::kAllowed, http::verb::get, 11, true, false, ""}},
      {"gzip taken",
       "GET / HTTP/1.1\r\n" + host + "Accept-Encoding: gzip, br\r\n\r\n",
       {Route::kPage, V::kAllowed, http::verb::get, 11, true, true, ""}},
      {"the first Accept-Encoding counts",
       "GET /guide HTTP/1.1\r\n" + host + "Accept-Encoding: identity\r\nAccept-Encoding: gzip\r\n\r\n",
       {Route::kGuide, V::kAllowed, http::verb::get, 11, true, false, ""}},
      {"local action",
       "POST /api/action HTTP/1.1\r\n" + host + local + "Content-Length: 4\r\n\r\n{}{}",
       {Route::kAction, V::kAllowed, http::verb::post, 11, true, false, "{}{}"}},
      {"foreign Origin",
       "POST /api/action HTTP/1.1\r\n" + host + "Origin: http://evil.example\r\nContent-Length: 0\r\n\r\n",
       {Route::kAction, V::kForbidden, http::verb::post, 11, true, false, ""}},
      {"a second Origin",
       "POST /api/hotkeys HTTP/1.1\r\n" + host + local + local + "Content-Length: 0\r\n\r\n",
       {Route::kHotkeys, V::kForbidden, http::verb::post, 11, true, false, ""}},
      {"a second Sec-Fetch-Site",
       "POST /api/hotkeys HTTP/1.1\r\n" + host +
           "Sec-Fetch-Site: none\r\nsec-fetch-site: none\r\nContent-Length: 0\r\n\r\n",
       {Route::kHotkeys, V::kForbidden, http::verb::post, 11, true, false, ""}},
      {"cross-site",
       "POST /api/action HTTP/1.1\r\n" + host + "Sec-Fetch-Site: cross-site\r\nContent-Length: 0\r\n\r\n",
       {Route::kAction, V::kForbidden, http::verb::post, 11, true, false, ""}},
      {"the status read from another site",
       "GET /api/status HTTP/1.1\r\n" + host + "Origin: http://evil.example\r\n\r\n",
       {Route::kStatus, V::kAllowed, http::verb::get, 11, true, false, ""}},
      {"the keys read from another site",
       "GET /api/hotkeys HTTP/1.1\r\n" + host + "Origin: http://evil.example\r\n\r\n",
       {Route::kHotkeys, V::kForbidden, http::verb::get, 11, true, false, ""}},
      {"a Host in the trailer counts",
       "POST /api/action HTTP/1.1\r\n" + host +
           "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\nHost: evil.example:8080\r\n\r\n",
       {Route::kAction, V::kBadRequest, http::verb::post, 11, true, false, "{}"}},
      {"absolute form",
       "GET http://127.0.0.1:8080/api/status HTTP/1.1\r\n" + host + "\r\n",
       {Route::kStatus, V::kAllowed, http::verb::get, 11, true, false, ""}},
      {"absolute form elsewhere",
       "GET http://evil.example:8080/api/status HTTP/1.1\r\n" + host + "\r\n",
       {Route::kStatus, V::kForbidden, http::verb::get, 11, true, false, ""}},
      {"the server itself",
       "OPTIONS * HTTP/1.1\r\n" + host + "\r\n",
       {Route::kServer, V::kAllowed, http::verb::options, 11, true, false, ""}},
  };
  for (const Case& c : cases) {
    // The parsed request is a temporary that is gone after this statement, so the result, body
    // included, must not point into it.
    ParsedRequest parsed = parseRequest(fromWire(c.raw), kPort);
    EXPECT_EQ(parsed.route, c.parsed.route) << c.why;
    EXPECT_EQ(parsed.verdict, c.parsed.verdict) << c.why;
    EXPECT_EQ(parsed.method, c.parsed.method) << c.why;
    EXPECT_EQ(parsed.version, c.parsed.version) << c.why;
    EXPECT_EQ(parsed.keepAlive, c.parsed.keepAlive) << c.why;
    EXPECT_EQ(parsed.acceptsGzip, c.parsed.acceptsGzip) << c.why;
    EXPECT_EQ(parsed.body, c.parsed.body) << c.why;
  }
}

// What may wait on another program goes to a worker; the rest is answered
// on the I/O thread.
TEST(ParsedRequest, OnlyWhatMayWaitIsHandedToAWorker) {
  struct Case {
    Route route;
    http::verb method;
    bool mayBlock;
  };
  // In these rows the method matters only for kHotkeys, where a POST may block and a GET may not.
  // An action counts as blocking even as a GET, and the status does not even as a POST.
  for (const Case& c : std::vector<Case>{
           {Route::kAction, http::verb::post, true},
           {Route::kAction, http::verb::get, true},
           {Route::kCheck, http::verb::get, true},
           {Route::kHotkeys, http::verb::post, true},
           {Route::kHotkeys, http::verb::get, false},
           {Route::kStatus, http::verb::post, false},
           {Route::kView, http::verb::get, false},
           {Route::kPage, http::verb::get, false},
           {Route::kGuide, http::verb::get, false},
           {Route::kServer, http::verb::options, false},
       }) {
    // The other fields keep their defaults, so the answer has to follow from route and method.
    ParsedRequest request;
    request.route = c.route;
    request.method = c.method;
    // Route is streamed as a number because an enum class has no text form of its own.
    EXPECT_EQ(mayBlock(request), c.mayBlock) << static_cast<int>(c.route) << " " << http::to_string(c.method);
  }
}

}  // namespace
}  // namespace vistrel
