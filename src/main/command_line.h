// The command line: -self-test, -status, -check, -out, -gui, -background, -version, with one
// or two dashes, name=value for booleans, and parsing that stops at the
// first non-option or after "--".
#pragma once

#include <string>
#include <vector>

namespace vistrel {

struct CommandLine {
  bool selfTest = false;
  bool status = false;
  bool check = false;  // "Check this PC" (src/app/check/self_check.h), then exit
  std::string out;
  bool gui = false;
  // Start "silently in tray" (the sign-in shortcut): run mode never shows a
  // window anyway, so the flag only keeps a second start from opening the
  // running one's page (src/ui/single_instance.h); -gui wins over it.
  bool background = false;
  bool version = false;  // prints "Vistrel <version>" and exits
};

struct ParseResult {
  enum class Outcome { kRun, kHelp, kError } outcome = Outcome::kRun;
  CommandLine options;
  std::string error;  // for kError, no final line feed; a flag's name is shown as given
};

ParseResult parseCommandLine(const std::vector<std::string>& args);

// "Usage of <program>:" and the options in alphabetical order.
// What -h, -help and /? print: one line saying what the program is and
// where its guide is, then the usage. A bad flag gets the usage alone.
inline constexpr const char* kAboutLine =
    "Vistrel puts the window under the mouse on stage, enlarged to fill its screen. "
    "Guide: \"Vistrel Guide\" in the Start menu, or /guide on the control page.\n";
std::string helpText(const std::string& programPath);
std::string usageText(const std::string& programPath);

}  // namespace vistrel
