// Reading UTF-8 one code point at a time, strictly: overlong forms,
// surrogates, code points past U+10FFFF and cut-off sequences are invalid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vistrel {

struct Utf8Sequence {
  char32_t codePoint = 0;
  std::size_t length = 0;  // 0: the byte at the position is not valid UTF-8
};

// The code point at text[i] (i < text.size()) and its length in bytes.
inline Utf8Sequence decodeUtf8(std::string_view text, std::size_t i) {
  auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
  std::uint8_t lead = b(i);
  if (lead < 0x80) return {lead, 1};
  std::size_t length;
  char32_t min;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    min = 0x10000;
  } else {
    return {};
  }
  if (i + length > text.size()) return {};
  char32_t c = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return {};
    c = (c << 6) | (b(i + k) & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {};
  return {c, length};
}

}  // namespace vistrel
