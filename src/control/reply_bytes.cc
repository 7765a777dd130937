/*
 * Writes a reply's status line, fields and body into one string, either a new one or behind what
 * the caller's string already holds. The fields go out as they are, so a Content-Length has to be
 * set beforehand, as prepare_payload does.
 */
#include "src/control/reply_bytes.h"

namespace vistrel {

std::string replyBytes(const Response& response) {
  std::string bytes;
  appendReplyBytes(response, bytes);
  return bytes;
}

void appendReplyBytes(const Response& response, std::string& bytes) {
  bytes.reserve(bytes.size() + 256 + response.body().size());
  unsigned version = response.version();
  unsigned code = response.result_int();
  // The version is major times ten plus minor: 11 gives 1 and 1, so HTTP/1.1. A code of 404 gives
  // 4, 0 and 4. There is no closing null, so sizeof is exactly the 13 characters to append.
  const char statusLine[] = {'H',
                             'T',
                             'T',
                             'P',
                             '/',
                             static_cast<char>('0' + version / 10 % 10),
                             '.',
                             static_cast<char>('0' + version % 10),
                             ' ',
                             static_cast<char>('0' + code / 100 % 10),
                             static_cast<char>('0' + code / 10 % 10),
                             static_cast<char>('0' + code % 10),
                             ' '};
  bytes.append(statusLine, sizeof statusLine);
  bytes.append(response.reason());
  bytes += "\r\n";
  for (const auto& field : response) {
    bytes.append(field.name_string());
    bytes += ": ";
    bytes.append(field.value());
    bytes += "\r\n";
  }
  bytes += "\r\n";
  bytes += response.body();
}

}  // namespace vistrel
