// Text read in chunks, handed out a line at a time. Pure.
#pragma once

#include <optional>
#include <string>

namespace vistrel {

// Takes the first whole line out of *buffered, without its line end (LF or
// CR LF); nothing while no line is complete.
inline std::optional<std::string> takeLine(std::string* buffered) {
  std::size_t end = buffered->find('\n');
  if (end == std::string::npos) return std::nullopt;
  std::string line = buffered->substr(0, end);
  buffered->erase(0, end + 1);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace vistrel
