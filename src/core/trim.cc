#include "src/core/trim.h"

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
    if (start < begin || whiteSpaceAt(text, start) != end - start) break;
    end = start;
  }
  return std::string(text.substr(begin, end - begin));
}

}  // namespace vistrel
