/*
 * Trims UTF-8 text by decoding one character at a time at each end, and builds short log lines on
 * top of that. The forward pass asks whiteSpaceAt for a length and skips it; the backward pass
 * first finds a likely character start with previousStart, then asks the same question there.
 */
#include "src/core/trim.h"

#include <algorithm>

#include <cstdint>

namespace vistrel {
namespace {

bool isWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Length of the white-space character starting at text[i], or 0.
std::size_t whiteSpaceAt(std::string_view text, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
  std::uint8_t b = byte(i);
  if (b < 0x80) return isWhiteSpace(b) ? 1 : 0;
  std::size_t length = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 0;  // white space needs at most 3
  // A character cut off by the end of the text counts as no white space, which also keeps the loop
  // below from reading past the end.
  if (length == 0 || i + length > text.size()) return 0;
  char32_t c = b & (length == 2 ? 0x1F : 0x0F);
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  return isWhiteSpace(c) ? length : 0;
}

// Start of the UTF-8 character that ends just before `end`.
std::size_t previousStart(std::string_view text, std::size_t end) {
  // Needs end > 0. Steps back over at most two continuation bytes, enough for a three-byte space
  // such as E3 80 80.
  std::size_t i = end - 1;
  while (i > 0 && end - i < 3 && (static_cast<std::uint8_t>(text[i]) & 0xC0) == 0x80) --i;
  return i;
}

}  // namespace

std::string trimWhiteSpace(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t n = whiteSpaceAt(text, begin);
    if (n == 0) break;
    begin += n;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = previousStart(text, end);
    // The white space must reach exactly to end: in 20 80 the space is one byte long but two
    // remain, so the stray 80 stays and trimming stops.
    if (start < begin || whiteSpaceAt(text, start) != end - start) break;
    end = start;
  }
  return std::string(text.substr(begin, end - begin));
}

std::string logExcerpt(std::string_view text, std::size_t maxCharacters) {
  std::string_view line = text.substr(0, text.find_first_of("\r\n"));
  std::string kept;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < line.size() && characters < maxCharacters;) {
    auto byte = static_cast<unsigned char>(line[i]);
    // A UTF-8 character's length from its first byte; a stray byte is one.
    std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    length = std::min(length, line.size() - i);
    if (byte >= 0x20 && byte != 0x7F) {
      kept.append(line.substr(i, length));
      ++characters;
    }
    i += length;
  }
  // Trimming comes after the cut, so outer spaces use up part of maxCharacters.
  return trimWhiteSpace(kept);
}

}  // namespace vistrel
