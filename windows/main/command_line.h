// The command line: -self-test, -status, -out, -gui, -background, with one
// or two dashes, name=value for booleans, and parsing that stops at the
// first non-option or after "--".
#pragma once

#include <string>
#include <vector>

namespace vistrel {

struct CommandLine {
  bool selfTest = false;
  bool status = false;
  std::string out;
  bool gui = false;
  bool background = false;
};

struct ParseResult {
  enum class Outcome { kRun, kHelp, kError } outcome = Outcome::kRun;
  CommandLine options;
  std::string error;  // one line, no line feed, for kError
};

ParseResult parseCommandLine(const std::vector<std::string>& args);

// "Usage of <program>:" and the options in alphabetical order.
std::string usageText(const std::string& programPath);

}  // namespace vistrel
