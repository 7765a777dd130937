// How the simulated desktop writes its call log: "Name(arg, arg, ...)",
// handles in decimal, flags in hexadecimal.
#pragma once

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

namespace vistrel::sim {

inline std::string hex(std::uint64_t value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "0x%llX", static_cast<unsigned long long>(value));
  return buffer;
}

template <typename... Args>
inline std::string call(const char* name, const Args&... args) {
  std::ostringstream out;
  out << name << '(';
  bool first = true;
  ((out << (first ? "" : ", ") << args, first = false), ...);
  out << ')';
  return out.str();
}

inline std::string utf16ToAscii(const char16_t* text) {
  std::string out;
  for (; text && *text; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
  return out;
}

}  // namespace vistrel::sim
