/*
 * Checks how an argument list becomes options, an error message or a request for help, and the
 * exact usage text. The first two tests are tables: each row goes through parseCommandLine by
 * itself, and the outcome is compared along with the options or the error. No simulated desktop is
 * needed, because parsing is tested apart from the program that acts on it.
 */
#include "src/main/command_line.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

using Outcome = ParseResult::Outcome;

TEST(CommandLine, AcceptsTheOptionsInEveryForm) {
  struct Case {
    std::vector<std::string> args;
    bool selfTest, status, gui, background;
    std::string out;
  };
  // One or two dashes are equal. A value is split off at the first "=", so "-out=a=b" gives "a=b".
  // When an option is repeated the last one wins: "-gui" then "-gui=0" ends false. "-out" without
  // "=" takes the next argument whatever it looks like, so "-out -status" leaves status false.
  // Parsing ends at "--", "-" or a plain word, which is why the unknown "-zoom" after them raises
  // no error.
  for (const Case& c : std::vector<Case>{
           {{}, false, false, false, false, ""},
           {{"-self-test"}, true, false, false, false, ""},
           {{"--status", "-out", "r.json"}, false, true, false, false, "r.json"},
           {{"-out=a=b", "-gui=true", "--background=T"}, false, false, true, true, "a=b"},
           {{"-gui=false"}, false, false, false, false, ""},
           {{"-gui", "-gui=0"}, false, false, false, false, ""},
           {{"-out", "-status"}, false, false, false, false, "-status"},
           {{"-out="}, false, false, false, false, ""},
           {{"-status", "extra", "-zoom"}, false, true, false, false, ""},  // stops at the first non-option
           {{"--", "-zoom"}, false, false, false, false, ""},
           {{"-", "-zoom"}, false, false, false, false, ""},
       }) {
    ParseResult result = parseCommandLine(c.args);
    ASSERT_EQ(result.outcome, Outcome::kRun) << result.error;
    EXPECT_EQ(result.options.selfTest, c.selfTest);
    EXPECT_EQ(result.options.status, c.status);
    EXPECT_EQ(result.options.gui, c.gui);
    EXPECT_EQ(result.options.background, c.background);
    EXPECT_EQ(result.options.out, c.out);
  }
}

TEST(CommandLine, ErrorsAndHelp) {
  struct Case {
    std::vector<std::string> args;
    Outcome outcome;
    std::string error;
  };
  // Errors name the option with one dash and without its value, however it was typed. Rejected
  // values are quoted: control characters, the stray byte 0xff and the no-break space are escaped,
  // while the é stays as it is. One input literal is split before "caf" because those letters are
  // hex digits and would extend the \xa0 escape. Help wins even with a value, as in "-help=no".
  for (const Case& c : std::vector<Case>{
           {{"-zoom"}, Outcome::kError, "flag provided but not defined: -zoom"},
           {{"--zoom=3"}, Outcome::kError, "flag provided but not defined: -zoom"},
           {{"-gui=yes"}, Outcome::kError, "invalid boolean value \"yes\" for -gui: parse error"},
           {{"-gui="}, Outcome::kError, "invalid boolean value \"\" for -gui: parse error"},
           {{"-gui=\a\b\f\v\x01\x7f"},
            Outcome::kError,
            "invalid boolean value \"\\a\\b\\f\\v\\x01\\x7f\" for -gui: parse error"},
           {{"-gui=\xff\xc2\xa0"
             "caf\xc3\xa9\"\\"},
            Outcome::kError,
            "invalid boolean value \"\\xff\\u00a0caf\xc3\xa9\\\"\\\\\" for -gui: parse error"},
           {{"-status", "-out"}, Outcome::kError, "flag needs an argument: -out"},
           {{"---gui"}, Outcome::kError, "bad flag syntax: ---gui"},
           {{"-=x"}, Outcome::kError, "bad flag syntax: -=x"},
           {{"-h"}, Outcome::kHelp, ""},
           {{"--help"}, Outcome::kHelp, ""},
           {{"/?"}, Outcome::kHelp, ""},
           {{"-gui", "/?"}, Outcome::kHelp, ""},
           {{"-status", "-help=no"}, Outcome::kHelp, ""},
       }) {
    ParseResult result = parseCommandLine(c.args);
    // Printing the first argument to identify a row requires every row to have at least one.
    EXPECT_EQ(result.outcome, c.outcome) << c.args.front();
    EXPECT_EQ(result.error, c.error);
  }
}

TEST(CommandLine, UsageText) {
  // The program name is printed exactly as passed, path included. Options are listed
  // alphabetically, so a new one must be added here in its place.
  EXPECT_EQ(usageText("C:\\vistrel.exe"),
            "Usage of C:\\vistrel.exe:\n"
            "  -background\n    \tStart silently in tray\n"
            "  -check\n    \tCheck this PC: print what works and what does not, and exit (JSON with -out)\n"
            "  -gui\n    \tOpen browser control UI on launch\n"
            "  -out string\n    \tWrite self-test or status JSON to file path\n"
            "  -self-test\n    \tVerify Magnification.dll and User32 bindings and exit\n"
            "  -status\n    \tPrint status JSON and exit\n"
            "  -version\n    \tPrint the version and exit\n");
}

}  // namespace
}  // namespace vistrel
