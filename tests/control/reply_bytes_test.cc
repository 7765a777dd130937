/*
 * Compares the output of replyBytes with what Boost.Beast's own serializer makes of the same
 * response. One helper builds responses and another produces the reference bytes, and the test
 * runs both sides over cases that vary in status, version, keep-alive, body and reason phrase.
 */
#include "src/control/reply_bytes.h"

#include <gtest/gtest.h>

#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/http/serializer.hpp>

namespace vistrel {
namespace {

namespace http = boost::beast::http;

std::string beastBytes(const Response& response) {
  std::string bytes;
  http::serializer<false, http::string_body> serializer(response);
  boost::beast::error_code error;
  do {
    serializer.next(error, [&](boost::beast::error_code&, const auto& buffers) {
      for (const auto& buffer : boost::beast::buffers_range_ref(buffers)) {
        bytes.append(static_cast<const char*>(buffer.data()), buffer.size());
      }
      // next() only offers the pending buffers; without consume() the loop would be offered the
      // same bytes again and not end.
      serializer.consume(boost::beast::buffer_bytes(buffers));
    });
  } while (!error && !serializer.is_done());
  return bytes;
}

Response reply(http::status status, unsigned version, bool keepAlive, std::string body) {
  Response response{status, version};
  response.set(http::field::content_type, "application/json");
  response.set("X-Frame-Options", "DENY");
  response.set("X-Empty", "");
  response.body() = std::move(body);
  response.keep_alive(keepAlive);
  // Comes after the body is set, because Content-Length is worked out from its size.
  response.prepare_payload();
  return response;
}

TEST(ReplyBytes, AreBeastsSerializationByteForByte) {
  Response head = reply(http::status::ok, 11, true, "{\"ok\":true}");
  head.body().clear();  // a reply to HEAD keeps the length and drops the body
  // Built without reply(), so it has neither a body nor a Content-Length field.
  Response noContent{http::status::no_content, 11};
  noContent.set(http::field::allow, "GET, HEAD, POST, OPTIONS");
  Response ownReason = reply(http::status::ok, 11, true, "x");
  ownReason.reason("Fine");
  const Response cases[] = {
      reply(http::status::ok, 11, true, "{\"ok\":true}"),
      reply(http::status::ok, 10, false, "page"),
      reply(http::status::ok, 10, true, ""),
      reply(http::status::request_header_fields_too_large, 11, false, "Header fields too large\n"),
      reply(http::status::payload_too_large, 11, false, std::string(70000, 'b')),
      head,
      noContent,
      ownReason,
  };
  for (const Response& response : cases) {
    EXPECT_EQ(replyBytes(response), beastBytes(response)) << response.result_int();
  }
  // A literal check beside the comparison: version 10 is written as HTTP/1.0, and 17 is the 15
  // characters of the status line plus CR and LF.
  EXPECT_EQ(replyBytes(cases[1]).substr(0, 17), "HTTP/1.0 200 OK\r\n");
}

}  // namespace
}  // namespace vistrel
