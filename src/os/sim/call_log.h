// What the simulated desktop records of each call: its name and its
// arguments as values, for tests to compare with the calls they expect.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace vistrel {

// One argument: a whole number (handles, coordinates, flags, switches), a
// real number (the magnifier's factor) or a text (class names, labels,
// command lines).
using SimArg = std::variant<std::int64_t, double, std::string>;

struct SimCall {
  std::string name;
  std::vector<SimArg> args;
  friend bool operator==(const SimCall&, const SimCall&) = default;

  template <typename... Args>
  static SimCall of(const char* name, const Args&... args) {
    return SimCall{name, {arg(args)...}};
  }

  // "Name(1, 2.5, text)", for messages.
  std::string text() const;

 private:
  template <typename T>
  static SimArg arg(const T& value) {
    if constexpr (std::is_floating_point_v<T>) {
      return static_cast<double>(value);
    } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
      return static_cast<std::int64_t>(value);
    } else {
      return std::string(value);
    }
  }
};

inline std::ostream& operator<<(std::ostream& out, const SimCall& call) { return out << call.text(); }

// Text of a UTF-16 string with anything outside ASCII as '?'.
std::string utf16ToAscii(const char16_t* text);

// The shortest text that reads back as the same float ("1.35", "2").
std::string shortestFloat(float value);

}  // namespace vistrel
