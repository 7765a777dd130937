// Unsigned numbers as text with at least `width` digits, zeros in front:
// what "%0*u" and "%0*x" write, without the printf family.
#pragma once

#include <string>

namespace vistrel {

inline std::string paddedDigits(unsigned long long value, int width, unsigned base, bool upperCase = false) {
  const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string text;
  do {
    text.insert(text.begin(), digits[value % base]);
    value /= base;
  } while (value != 0);
  if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
  return text;
}

inline std::string paddedDecimal(unsigned long long value, int width) { return paddedDigits(value, width, 10); }

inline std::string paddedHex(unsigned long long value, int width, bool upperCase = false) {
  return paddedDigits(value, width, 16, upperCase);
}

}  // namespace vistrel
