#include "src/ui/control/http/reply_bytes.h"

#include <algorithm>
#include <boost/beast/http/status.hpp>
#include <charconv>
#include <cstring>

namespace vistrel {
namespace {

namespace http = boost::beast::http;

// The head of a reply, written into a fixed buffer: a run of std::string
// appends costs more than the reply's own work.
class HeadWriter {
 public:
  void add(std::string_view text) {
    std::size_t n = std::min(text.size(), sizeof buffer_ - size_);
    std::memcpy(buffer_ + size_, text.data(), n);
    size_ += n;
  }
  void field(std::string_view name, std::string_view value) {
    add(name);
    add(": ");
    add(value);
    add("\r\n");
  }
  std::string_view text() const { return std::string_view(buffer_, size_); }

 private:
  char buffer_[1024];  // the longest head is under 400 bytes
  std::size_t size_ = 0;
};

// 1xx, 204 and 304 replies have no body and so no length (RFC 9110 8.6).
bool hasLength(http::status status) {
  return http::to_status_class(status) != http::status_class::informational && status != http::status::no_content &&
         status != http::status::not_modified;
}

// The reason phrases of the replies the server sends, spelt as Beast's
// obsolete_reason() spells them (whose table of every status would cost
// the program 2 KB).
std::string_view reasonPhrase(http::status status) {
  switch (status) {
    case http::status::ok: return "OK";
    case http::status::no_content: return "No Content";
    case http::status::not_modified: return "Not Modified";
    case http::status::bad_request: return "Bad Request";
    case http::status::forbidden: return "Forbidden";
    case http::status::not_found: return "Not Found";
    case http::status::method_not_allowed: return "Method Not Allowed";
    case http::status::payload_too_large: return "Payload Too Large";
    case http::status::request_header_fields_too_large: return "Request Header Fields Too Large";
    case http::status::internal_server_error: return "Internal Server Error";
    case http::status::service_unavailable: return "Service Unavailable";
    default: return "<unknown-status>";
  }
}

}  // namespace

void appendReplyBytes(const Reply& reply, std::string& out) {
  HeadWriter head;
  unsigned code = static_cast<unsigned>(reply.status);
  const char statusLine[] = {'H',
                             'T',
                             'T',
                             'P',
                             '/',
                             static_cast<char>('0' + reply.version / 10 % 10),
                             '.',
                             static_cast<char>('0' + reply.version % 10),
                             ' ',
                             static_cast<char>('0' + code / 100 % 10),
                             static_cast<char>('0' + code / 10 % 10),
                             static_cast<char>('0' + code % 10),
                             ' '};
  head.add(std::string_view(statusLine, sizeof statusLine));
  head.add(reasonPhrase(reply.status));
  head.add("\r\n");
  if (!reply.contentType.empty()) head.field("Content-Type", reply.contentType);
  if (!reply.contentEncoding.empty()) head.field("Content-Encoding", reply.contentEncoding);
  if (reply.negotiated) head.field("Vary", "Accept-Encoding");
  head.field("X-Content-Type-Options", "nosniff");
  head.field("X-Frame-Options", "DENY");
  if (!reply.policyAfterLength) head.field("Content-Security-Policy", reply.policy);
  // HTTP/1.1 keeps the connection unless told to close; HTTP/1.0 closes it
  // unless told to keep it.
  if (reply.version >= 11 && !reply.keepAlive) head.field("Connection", "close");
  if (reply.version < 11 && reply.keepAlive) head.field("Connection", "keep-alive");
  if (hasLength(reply.status)) {
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, reply.body.size()).ptr;
    head.field("Content-Length", std::string_view(digits, static_cast<std::size_t>(end - digits)));
  }
  if (reply.policyAfterLength) head.field("Content-Security-Policy", reply.policy);
  if (!reply.allow.empty()) head.field("Allow", reply.allow);
  head.add("\r\n");
  out.reserve(out.size() + head.text().size() + reply.body.size());
  out.append(head.text());
  if (!reply.headOnly) out.append(reply.body);
}

}  // namespace vistrel
