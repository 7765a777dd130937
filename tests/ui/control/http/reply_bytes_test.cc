// The replies keep the bytes they had when Beast built and serialized them:
// the reference below is that construction, kept here as the oracle.
#include "src/ui/control/http/reply_bytes.h"

#include <gtest/gtest.h>

#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/http.hpp>

#include "src/ui/control/api.h"
#include "src/ui/control/http/gzip.h"
#include "src/ui/control/request_handler.h"
#include "tests/app/stage_fixture.h"

namespace vistrel {
namespace {

namespace http = boost::beast::http;
using BeastResponse = http::response<http::string_body>;

// The serializer hands out the message in pieces, each a sequence of buffers, and next is called
// until it reports the end. Joining the pieces gives the bytes that would go over the wire.
std::string beastBytes(const BeastResponse& response) {
  std::string bytes;
  // The serializer refers to the response without copying it, so the response must outlive it.
  http::serializer<false, http::string_body> serializer(response);
  boost::beast::error_code error;
  do {
    serializer.next(error, [&](boost::beast::error_code&, const auto& buffers) {
      for (const auto& buffer : boost::beast::buffers_range_ref(buffers)) {
        bytes.append(static_cast<const char*>(buffer.data()), buffer.size());
      }
      // Without consume, the serializer would offer the same buffers again and the loop would not
      // end.
      serializer.consume(boost::beast::buffer_bytes(buffers));
    });
  } while (!error && !serializer.is_done());
  return bytes;
}

// kPlain has the common headers, kPage adds Vary and a fuller policy, and kOptions trades the type
// and length for an Allow list.
enum class Shape { kPlain, kPage, kOptions };

// How the server built a reply with Beast.
BeastResponse beastReply(const Request& request, http::status status, std::string_view contentType, std::string body,
                         Shape shape = Shape::kPlain) {
  BeastResponse response{status, request.version()};
  response.set(http::field::content_type, contentType);
  // Beast writes fields in the order they were added, and the comparison is byte for byte, so the
  // order of these calls is part of what is expected.
  if (shape == Shape::kPage) response.set(http::field::vary, "Accept-Encoding");
  response.set("X-Content-Type-Options", "nosniff");
  response.set("X-Frame-Options", "DENY");
  response.set("Content-Security-Policy", "frame-ancestors 'none'");
  response.body() = std::move(body);
  // Adds a Connection field only where the choice differs from the version's default: "close" on
  // 1.1, "keep-alive" on 1.0.
  response.keep_alive(request.keep_alive());
  // This has to come before the body is cleared: a HEAD reply then still carries the
  // Content-Length that the GET would have.
  response.prepare_payload();
  if (request.method() == http::verb::head) response.body().clear();
  if (shape == Shape::kOptions) {
    // Beast gave this 204 a Content-Length: 0, which RFC 9110 8.6 forbids;
    // the reply has none.
    response.erase(http::field::content_length);
    response.erase(http::field::content_type);
    response.set(http::field::allow, "GET, HEAD, POST, OPTIONS");
  }
  if (shape == Shape::kPage) {
    // Setting a field again removes the old one and adds the new one at the end, so the page's
    // policy stands after the length, not where the short policy was.
    response.set("Content-Security-Policy",
                 "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; connect-src 'self'; "
                 "img-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
  }
  return response;
}

std::string bytesOf(const Reply& reply) {
  std::string bytes;
  appendReplyBytes(reply, bytes);
  return bytes;
}

class ReplyBytesTest : public StageTest {
 protected:
  static constexpr int kPort = 8080;
  ControlApi api{app};
  // A null connection or host leaves that field out altogether, which is how the request without a
  // Host is made.
  Request request(http::verb method, std::string target, unsigned version, const char* connection = nullptr,
                  const char* host = "127.0.0.1:8080") {
    Request request{method, target, version};
    if (host) request.set(http::field::host, host);
    if (connection) request.set(http::field::connection, connection);
    return request;
  }
};

TEST_F(ReplyBytesTest, AreTheBytesBeastWroteForEveryKindOfReply) {
  std::string json = "application/json";
  std::string plain = "text/plain; charset=utf-8";
  // Two versions times six Connection values, each with three GETs, three HEADs and one OPTIONS,
  // make 84 comparisons. The values try a list, odd case and stray spaces; "closed" is there
  // because it must not be taken for "close".
  for (unsigned version : {10u, 11u}) {
    for (const char* connection :
         {static_cast<const char*>(nullptr), "close", "keep-alive", "Upgrade, CLOSE", " Keep-Alive ,te", "closed"}) {
      for (http::verb method : {http::verb::get, http::verb::head}) {
        std::string what = std::to_string(version) + " " + (connection ? connection : "-") + " " +
                           std::string(http::to_string(method));
        Request status = request(method, "/api/status", version, connection);
        // The expected body is made by a second call to statusBody, so this holds only while
        // handling the request leaves the reported state unchanged.
        EXPECT_EQ(bytesOf(handleRequest(parseRequest(status, kPort), api)),
                  beastBytes(beastReply(status, http::status::ok, json, api.statusBody())))
            << what;
        // This request has no Accept-Encoding, so the page is expected unpacked, and the reference
        // unpacks the embedded copy to match.
        Request page = request(method, "/", version, connection);
        EXPECT_EQ(bytesOf(handleRequest(parseRequest(page, kPort), api)),
                  beastBytes(beastReply(page, http::status::ok, "text/html; charset=utf-8",
                                        std::string(*gunzip(embeddedUiGzip())), Shape::kPage)))
            << what;
        Request foreign = request(method, "/api/status", version, connection, "evil.example:8080");
        EXPECT_EQ(bytesOf(handleRequest(parseRequest(foreign, kPort), api)),
                  beastBytes(beastReply(foreign, http::status::forbidden, plain, "Forbidden\n")))
            << what;
      }
      Request options = request(http::verb::options, "*", version, connection);
      EXPECT_EQ(bytesOf(handleRequest(parseRequest(options, kPort), api)),
                beastBytes(beastReply(options, http::status::no_content, plain, "", Shape::kOptions)));
    }
  }
  Request noHost = request(http::verb::get, "/api/status", 11, nullptr, nullptr);
  EXPECT_EQ(bytesOf(handleRequest(parseRequest(noHost, kPort), api)),
            beastBytes(beastReply(noHost, http::status::bad_request, plain, "Bad request\n")));

  // Refusals answer as HTTP/1.1 and close.
  for (http::status status : {http::status::payload_too_large, http::status::request_header_fields_too_large}) {
    // A refusal is built from a status and a text alone, so the reference needs a made-up request
    // that supplies version 1.1 and "close". Its method must not be HEAD, or the body would be
    // dropped.
    Request refused = request(http::verb::post, "/", 11, "close");
    EXPECT_EQ(bytesOf(refusal(status, "Too large\n")), beastBytes(beastReply(refused, status, plain, "Too large\n")));
  }
  // 26 is the length of this status line: 9 for the version and space, 4 for the code and space,
  // 11 for the reason and 2 for the line end.
  EXPECT_EQ(bytesOf(refusal(http::status::bad_request, "x")).substr(0, 26), "HTTP/1.1 400 Bad Request\r\n");
  // Every status the server sends, with Beast's reason phrase.
  for (http::status status :
       {http::status::ok, http::status::no_content, http::status::not_modified, http::status::bad_request,
        http::status::forbidden, http::status::not_found, http::status::method_not_allowed,
        http::status::payload_too_large, http::status::request_header_fields_too_large,
        http::status::internal_server_error, http::status::service_unavailable}) {
    std::string reason(http::obsolete_reason(status));
    std::string line = "HTTP/1.1 " + std::to_string(static_cast<unsigned>(status)) + " " + reason + "\r\n";
    // Only the status line is compared, cut to its own length: 17 bytes for "200 OK", for example.
    EXPECT_EQ(bytesOf(refusal(status, "x")).substr(0, line.size()), line);
  }
}

}  // namespace
}  // namespace vistrel
