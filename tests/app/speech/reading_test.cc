// Reading aloud through the simulated desktop's UI Automation: what each
// command says, with a recorder standing in for PowerShell.
#include "src/app/speech/reading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "src/core/reading_words.h"
#include "tests/app_fixture.h"

namespace vistrel {
namespace {

constexpr std::chrono::milliseconds kShortAnswerLimit{300};

class ReadingTest : public SimTest {
 protected:
  ReadingTest() {
    log = installRecorder("powershell");
    // A text editor on the left, an address box and a button on the right.
    sim.desktop.addAccessibleElement(
        SimAccessibleElement{rect{0, 0, 400, 200},
                             u"Text Editor",
                             u"edit",
                             std::nullopt,
                             false,
                             {{u"The quick brown fox ", u"jumps over the lazy dog."}, {u"A second paragraph."}},
                             u"brown fox",
                             true,
                             false});
    sim.desktop.addAccessibleElement(
        SimAccessibleElement{rect{500, 0, 700, 20}, u"Address", u"edit", u"C:\\Users", false, {}, {}, false, false});
    sim.desktop.addAccessibleElement(
        SimAccessibleElement{rect{500, 40, 600, 60}, u"Save", u"button", std::nullopt, false, {}, {}, false, false});
    sim.desktop.addAccessibleElement(
        SimAccessibleElement{rect{500, 80, 700, 100}, u"Password", u"edit", u"hunter2", true, {}, {}, false, false});
  }

  std::vector<std::string> said() { return recorded(log, "VL_SAY="); }
  std::string sayOnce(void (Reading::*command)(), point at) {
    sim.scene.setCursor(at);
    std::size_t before = said().size();
    (reading.*command)();
    std::vector<std::string> now = said();
    return now.size() == before + 1 ? now.back() : "<" + std::to_string(now.size() - before) + " said>";
  }

  std::string log;
  Reading reading{sim.desktop, app.speech(), kShortAnswerLimit};
};

TEST_F(ReadingTest, EachCommandSaysWhatIsThere) {
  struct Case {
    void (Reading::*command)();
    point at;
    const char* words;
  };
  for (const Case& c : std::vector<Case>{
           // From the word under the pointer to the paragraph's end.
           {&Reading::readTextUnderPointer, {45, 5}, "quick brown fox jumps over the lazy dog."},
           {&Reading::readTextUnderPointer, {75, 25}, "over the lazy dog."},
           {&Reading::readTextUnderPointer, {5, 45}, "A second paragraph."},
           // No text pattern: the value, then the name.
           {&Reading::readTextUnderPointer, {510, 5}, "C:\\Users"},
           {&Reading::readTextUnderPointer, {510, 45}, "Save"},
           {&Reading::readTextUnderPointer, {510, 85}, "Password"},  // never its value
           {&Reading::readTextUnderPointer, {900, 500}, kNoTextUnderPointer},
           {&Reading::speakUnderCursor, {45, 5}, "Text Editor edit"},
           {&Reading::speakUnderCursor, {510, 45}, "Save button"},
           {&Reading::speakUnderCursor, {900, 500}, kNoLabelUnderCursor},
           // The focused element's, wherever the pointer is.
           {&Reading::readSelection, {900, 500}, "brown fox"},
       }) {
    EXPECT_EQ(sayOnce(c.command, c.at), c.words) << c.at.X << "," << c.at.Y;
  }
  sim.desktop.clearAccessibleElements();
  EXPECT_EQ(sayOnce(&Reading::readSelection, {0, 0}), kNoTextSelected);
}

TEST_F(ReadingTest, AProviderThatFailsReadsAsNothingThere) {
  sim.desktop.clearAccessibleElements();
  sim.desktop.addAccessibleElement(
      SimAccessibleElement{rect{0, 0, 100, 100}, u"Broken", u"pane", std::nullopt, false, {}, {}, true, true});
  EXPECT_EQ(sayOnce(&Reading::readTextUnderPointer, {5, 5}), kNoTextUnderPointer);
  EXPECT_EQ(sayOnce(&Reading::speakUnderCursor, {5, 5}), kNoLabelUnderCursor);
  EXPECT_EQ(sayOnce(&Reading::readSelection, {5, 5}), kNoTextSelected);
}

TEST_F(ReadingTest, AtMostTwoThousandCharactersAreRead) {
  std::u16string line;
  while (line.size() < 6000) line += u"lorem ipsum ";
  sim.desktop.clearAccessibleElements();
  sim.desktop.addAccessibleElement(SimAccessibleElement{
      rect{0, 0, 100, 100}, u"Document", u"document", std::nullopt, false, {{line}}, {}, false, false});
  std::string words = sayOnce(&Reading::readTextUnderPointer, {5, 5});
  EXPECT_LE(words.size(), kReadingLimit);
  EXPECT_GT(words.size(), kReadingLimit - 20);
  EXPECT_EQ(words.back(), 'm') << "ends with a whole word";
  std::vector<SimCall> asked = sim.scene.callsNamed("readAccessible");
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(std::get<std::int64_t>(asked.back().args.at(3)), kReadingAskLimit) << "the limit is UI Automation's too";
}

TEST_F(ReadingTest, AHungProgramLeavesTheProgramAnswering) {
  sim.desktop.setAccessibilityHung(true);
  sim.scene.setCursor({45, 5});
  std::thread first([&] { reading.readTextUnderPointer(); });
  first.join();  // within the answer limit
  EXPECT_EQ(said(), std::vector<std::string>{kNotAnswering});
  // Cues go on, and so do the other commands.
  app.speech().speakAsync("Full screen");
  app.actions().run(Action{Command::kCycleFilter, std::nullopt, {}});
  // A second question gets a thread of its own, and a third; past that
  // nothing more is left behind.
  reading.readTextUnderPointer();
  reading.readTextUnderPointer();
  std::vector<std::string> now = said();
  EXPECT_EQ(std::count(now.begin(), now.end(), kNotAnswering), 3);
  EXPECT_EQ(std::count(now.begin(), now.end(), "Full screen"), 1);
  // Once the program answers again, the late answers are dropped and the
  // next question is answered.
  sim.desktop.setAccessibilityHung(false);
  EXPECT_EQ(sayOnce(&Reading::readTextUnderPointer, {45, 5}), "quick brown fox jumps over the lazy dog.");
}

}  // namespace
}  // namespace vistrel
