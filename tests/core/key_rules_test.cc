// Which combinations may be hotkeys, the common shortcuts, and the set that
// leaves applications alone.
#include "src/core/key_rules.h"

#include <gtest/gtest.h>

#include <vector>

namespace vistrel {
namespace {

// Reads a combination that a test takes for granted. Unreadable text fails the test with the text
// shown, and an empty combination is returned so that the test can go on.
KeyCombo combo(const char* text) {
  std::optional<KeyCombo> parsed = parseKeyCombo(text);
  EXPECT_TRUE(parsed) << text;
  return parsed.value_or(KeyCombo{});
}

// The rows also settle which reason wins and where a rule stops. Ctrl+Alt is refused with keys
// that type a character, such as Z, 7 or -, but accepted with F3, Left and Esc; Ctrl+Alt+Delete is
// given as Windows' own, not as AltGr's. Shift does not make a typed key acceptable, yet Shift+F3
// and Shift+Pause pass. F12 is refused with Ctrl as well as alone, unlike F1 and F24.
TEST(HotkeyRefusal, OnlyRealShortcutsMayBeHotkeys) {
  struct Case {
    const char* combo;
    const char* why;  // a word of the reason; "" for accepted
  };
  for (const Case& c : std::vector<Case>{
           // accepted
           {"F3", ""},
           {"Shift+F3", ""},
           {"F1", ""},
           {"F24", ""},
           {"Pause", ""},
           {"Shift+Pause", ""},
           {"Ctrl+`", ""},
           {"Alt+`", ""},
           {"Ctrl+Shift+S", ""},
           {"Win+F5", ""},
           {"Ctrl+Alt+F3", ""},
           {"Ctrl+Alt+Left", ""},
           {"Ctrl+Win+Z", ""},
           {"Ctrl+Z", ""},
           {"Alt+F5", ""},
           {"Ctrl+Alt+Esc", ""},
           {"Ctrl+PrintScreen", ""},
           // menu access keys
           {"Alt+Z", "menu"},
           {"Alt+7", "menu"},
           {"Alt+Shift+F", "menu"},
           // typed in every program
           {"A", "typed"},
           {"5", "typed"},
           {"Space", "typed"},
           {"Enter", "typed"},
           {"Tab", "typed"},
           {"Backspace", "typed"},
           {"Delete", "typed"},
           {"Left", "typed"},
           {"Home", "typed"},
           {"PageDown", "typed"},
           {"Shift+A", "typed"},
           {"Shift+Tab", "typed"},
           {"Shift+Enter", "typed"},
           {"`", "typed"},
           // what AltGr types
           {"Ctrl+Alt+Z", "AltGr"},
           {"Ctrl+Alt+7", "AltGr"},
           {"Ctrl+Alt+Shift+Q", "AltGr"},
           {"Ctrl+Alt+-", "AltGr"},
           // kept by Windows
           {"Ctrl+Alt+Delete", "Windows"},
           {"Win+L", "Windows"},
           {"Alt+Tab", "Windows"},
           {"Alt+Space", "Windows"},
           {"Alt+Enter", "Windows"},
           {"Alt+F4", "Windows"},
           {"Ctrl+Esc", "Windows"},
           {"Alt+Esc", "Windows"},
           {"Ctrl+Shift+Esc", "Windows"},
           {"Win+Esc", "Windows"},
           // keys with a job of their own
           {"Esc", "typed"},
           {"PrintScreen", "screenshot"},
           {"NumLock", "number pad"},
           {"ScrollLock", "scroll lock"},
           {"CapsLock", "capital"},
           {"Insert", "overwriting"},
           {"Apps", "context menu"},
           {"Shift+Insert", "overwriting"},
           {"F12", "debuggers"},
           {"Ctrl+F12", "debuggers"},
       }) {
    std::optional<std::string> refusal = hotkeyRefusal(combo(c.combo));
    // An empty word means that the combination must be accepted. Otherwise the reason has to
    // contain the word, which leaves the rest of the wording free to change.
    if (*c.why == '\0') {
      EXPECT_FALSE(refusal) << c.combo << ": " << refusal.value_or("");
    } else {
      // ASSERT ends the test here when there is no refusal, because the next line reads the text
      // inside the optional.
      ASSERT_TRUE(refusal) << c.combo;
      EXPECT_NE(refusal->find(c.why), std::string::npos) << c.combo << ": " << *refusal;
    }
  }
}

// Being common is a separate question from being refused: F1, F3 and Ctrl+` are allowed as hotkeys
// in the test above and still marked here, while Alt+F4 is both refused and common.
TEST(CommonShortcuts, TheDefaultsThatApplicationsUseAreMarked) {
  for (const char* common :
       {"Ctrl+=",  "Ctrl+-",    "Ctrl+0",    "F3",       "Ctrl+Shift+S",   "Ctrl+Shift+I", "Ctrl+`",    "Ctrl+C",
        "Ctrl+V",  "Alt+F4",    "F1",        "F5",       "Ctrl+Backspace", "Ctrl+Delete",  "Ctrl+Left", "Ctrl+Right",
        "Ctrl+Up", "Ctrl+Down", "Ctrl+Home", "Ctrl+End", "Ctrl+Enter",     "Ctrl+Space",   "Win+Space"}) {
    EXPECT_TRUE(commonShortcutUse(combo(common))) << common;
  }
  // The use is compared word for word, so a change to this text in the table of shortcuts has to
  // be made here too.
  EXPECT_EQ(commonShortcutUse(combo("Ctrl+=")), "zoom in (browsers, Office)");
  for (const char* rare : {"Alt+`", "Ctrl+Alt+F3", "Pause", "Ctrl+Alt+Left"}) {
    EXPECT_FALSE(commonShortcutUse(combo(rare))) << rare;
  }
}

// A command that holds common shortcuts loses those, keeps its other keys and gains one safe key.
// Full screen's defaults begin with Ctrl+` and Alt+`: the first is common and goes, the second
// stays, and Ctrl+Alt+F3 is added behind it.
TEST(LeaveApplicationsAlone, RebindsWhatHoldsCommonShortcutsToSafeKeys) {
  KeyBindingMap moved = leaveApplicationsAlone(defaultKeyBindings());
  auto keys = [&](Command command) {
    std::vector<std::string> names;
    for (const KeyCombo& c : moved[command]) names.push_back(formatKeyCombo(c));
    return names;
  };
  EXPECT_EQ(keys(Command::kToggleFullScreen), (std::vector<std::string>{"Alt+`", "Ctrl+Alt+F3"}));
  EXPECT_EQ(keys(Command::kToggleFullWidth), (std::vector<std::string>{"Ctrl+Alt+Shift+F3"}));
  EXPECT_EQ(keys(Command::kZoomIn), (std::vector<std::string>{"Ctrl+Alt+F6"}));
  EXPECT_EQ(keys(Command::kZoomOut), (std::vector<std::string>{"Ctrl+Alt+F5"}));
  EXPECT_EQ(keys(Command::kZoomReset), (std::vector<std::string>{"Ctrl+Alt+F7"}));
  EXPECT_EQ(keys(Command::kCycleFilter), (std::vector<std::string>{"Ctrl+Alt+F8"}));
  EXPECT_EQ(keys(Command::kSpeakUnderCursor), (std::vector<std::string>{"Ctrl+Alt+F9"}));
  EXPECT_EQ(moved[Command::kPanLeft], defaultKeyBindings()[Command::kPanLeft]) << "nothing common: unchanged";
  // Holds for the whole result, the untouched commands included: no key left in it is common, and
  // each would be accepted as a hotkey.
  for (const auto& [command, combos] : moved) {
    for (const KeyCombo& c : combos) {
      EXPECT_FALSE(commonShortcutUse(c)) << formatKeyCombo(c);
      EXPECT_FALSE(hotkeyRefusal(c)) << formatKeyCombo(c);
    }
  }
  // The safe keys are not common themselves, so a second pass finds nothing to replace.
  EXPECT_EQ(leaveApplicationsAlone(moved), moved) << "twice is once";

  // A safe key another command already holds is not given twice.
  KeyBindingMap mine = defaultKeyBindings();
  mine[Command::kQuit] = {combo("Ctrl+Alt+F6")};
  KeyBindingMap result = leaveApplicationsAlone(mine);
  // Quit already holds Ctrl+Alt+F6, the key that Zoom In would move to. Zoom In gives up its
  // common keys all the same and is left with none, so that no key has two holders.
  EXPECT_TRUE(result[Command::kZoomIn].empty());
  EXPECT_EQ(result[Command::kQuit], std::vector<KeyCombo>{combo("Ctrl+Alt+F6")});
}

}  // namespace
}  // namespace vistrel
