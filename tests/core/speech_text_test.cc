/*
 * Checks the text side of speech: the PowerShell scripts, the test for a policy that blocks them,
 * the trimming of white space, the excerpt of error output for the log and the environment that
 * carries the text to a script. Each function is called on its own with literal input. No speaker
 * is started, so the tests need neither PowerShell nor a sound device.
 */
#include "src/core/speech_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "src/core/trim.h"

namespace vistrel {
namespace {

TEST(SpeechScripts, AreTheExactTexts) {
  EXPECT_EQ(cueScript().size(), 131u);
  EXPECT_EQ(cueScript(),
            "Add-Type -AssemblyName System.Speech; $s = New-Object System.Speech.Synthesis.SpeechSynthesizer; "
            "$s.Rate = 2; $s.Speak($env:VL_SAY)");
  // A chosen voice keeps the text and the name out of the command line.
  EXPECT_EQ(&cueScriptFor({}), &cueScript());
  // Compared by address: cueScriptFor has to return a reference to one of the two lasting scripts,
  // not to a copy.
  EXPECT_EQ(&cueScriptFor({3, 100, ""}), &cueScriptInVoice());
  EXPECT_NE(cueScriptInVoice().find("$s.SelectVoice($env:VL_VOICE)"), std::string::npos);
  // The speaker speaks only what it is given: UI Automation is the program's.
  EXPECT_EQ(speakerScript().find("UIAutomation"), std::string::npos);
  EXPECT_EQ(speakerScript().find("WindowsBase"), std::string::npos);
  // Searching backwards from position 0 can match only at the very start, which makes this a test
  // for a prefix.
  EXPECT_EQ(
      speakerScript().rfind("[Console]::Out.WriteLine('mode ' + $ExecutionContext.SessionState.LanguageMode)\n", 0), 0u)
      << "the language mode first";
}

// Either input is enough to block. The errors are matched without regard to case and by the
// language mode they name: "Cannot add type" alone also appears when an assembly is missing, which
// is no policy.
TEST(SpeechScripts, APolicyThatBlocksSpeechIsRecognised) {
  struct Case {
    const char* line;
    const char* errors;
    bool blocked;
  };
  for (const Case& c : std::vector<Case>{
           {"mode FullLanguage", "", false},
           {"mode ConstrainedLanguage", "", true},
           {"mode RestrictedLanguage", "", true},
           {"ready", "", false},
           {"", "Cannot invoke method. Method invocation is supported only on core types in this language mode.", true},
           {"", "Add-Type : CANNOT ADD TYPE. ... NOT SUPPORTED IN THIS LANGUAGE MODE.", true},
           {"", "Add-Type : Cannot add type. The assembly UIAutomationClient could not be found.", false},
           {"", "", false},
       }) {
    EXPECT_EQ(speakerBlockedByPolicy(c.line, c.errors), c.blocked) << c.line << c.errors;
  }
}

TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceAtBothEnds) {
  EXPECT_EQ(trimWhiteSpace("  Full screen\n"), "Full screen");
  EXPECT_EQ(trimWhiteSpace(" \t\r\n\v\f"), "");
  EXPECT_EQ(trimWhiteSpace("\xC2\xA0\xC2\x85 a b \xE2\x80\xA8\xE3\x80\x80"), "a b");
  const std::string zeroWidthSpace = "\xE2\x80\x8Bzero width";  // U+200B is not white space
  EXPECT_EQ(trimWhiteSpace(zeroWidthSpace), zeroWidthSpace);
  EXPECT_EQ(trimWhiteSpace("caf\xC3\xA9 "), "caf\xC3\xA9");
  // A byte that is not valid UTF-8 is kept, and the space after it still goes.
  EXPECT_EQ(trimWhiteSpace("\xFF "), "\xFF");
}

TEST(LogExcerpt, KeepsOneShortPrintableLine) {
  struct Case {
    std::string text;
    std::string expected;
  };
  for (const Case& c : std::vector<Case>{
           {"Add-Type : Cannot add type.\r\nAt line:1 char:1", "Add-Type : Cannot add type."},
           {"\n second line only", ""},
           {"tab\there\x1B[31m red\x7F", "tabhere[31m red"},
           {std::string(61561, 'x'), std::string(200, 'x')},
           {std::string(199, 'a') + "\xC3\xA9\xC3\xA9", std::string(199, 'a') + "\xC3\xA9"},
           {"  padded  ", "padded"},
       }) {
    // The limit counts characters, not bytes: 199 letters and one two-byte character make 201
    // bytes and stay whole, while the next character is dropped. Of an escape sequence only the
    // control byte goes.
    EXPECT_EQ(logExcerpt(c.text), c.expected) << c.text.substr(0, 40);
  }
}

TEST(SpeechEnvironment, AppendsTheTextAndReplacesAnInheritedVariable) {
  // Names are compared whole and without regard to case, as Windows does, so both old spellings go
  // and VL_SAYX stays.
  EXPECT_EQ(speechEnvironment({"PATH=/bin", "vl_say=old", "VL_SAYX=keep", "Vl_Say=old"}, "Hi"),
            (std::vector<std::string>{"PATH=/bin", "VL_SAYX=keep", "VL_SAY=Hi"}));
}

}  // namespace
}  // namespace vistrel
