// How the simulated desktop writes its call log: "Name(arg, arg, ...)",
// handles in decimal, flags in hexadecimal.
#pragma once

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

namespace vistrel::sim {

// A value written in hexadecimal when (and only when) an entry is built.
struct Hex {
  std::uint64_t value;
};
inline Hex hex(std::uint64_t value) { return Hex{value}; }
inline std::ostream& operator<<(std::ostream& out, Hex h) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "0x%llX", static_cast<unsigned long long>(h.value));
  return out << buffer;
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
