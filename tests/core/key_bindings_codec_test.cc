// hotkeys.json as values: what a file holds, what is left out of it and
// why, and how a refused key names who holds it.
#include "src/core/key_bindings_codec.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "src/base/win_constants.h"

namespace vistrel {
namespace {

TEST(KeyBindingsFile, MalformedEntriesKeepTheirDefaultsAndTheRestIsKept) {
  KeyBindingMap defaults = defaultKeyBindings();
  EXPECT_EQ(decodeKeyBindings("not json"), defaults);
  EXPECT_EQ(decodeKeyBindings("[]"), defaults);
  KeyBindingMap decoded = decodeKeyBindings(R"({
    "toggleFullScreen": ["F9", "f9", "Ctrl+`"],
    "zoomIn": "Ctrl+=",
    "zoomOut": ["Ctrl+-", 5],
    "cycleFilter": ["Ctrl+Shift+Nope"],
    "speakUnderCursor": [],
    "restore": ["F8"],
    "noSuchCommand": ["F7"]
  })");
  EXPECT_EQ(decoded[Command::kToggleFullScreen], (std::vector<KeyCombo>{{0, 0x78}, {MOD_CONTROL, VK_OEM_3}}));
  EXPECT_EQ(decoded[Command::kZoomIn], defaults[Command::kZoomIn]) << "not a list";
  EXPECT_EQ(decoded[Command::kZoomOut], defaults[Command::kZoomOut]) << "a wrong element";
  EXPECT_EQ(decoded[Command::kCycleFilter], defaults[Command::kCycleFilter]) << "an unreadable combination";
  EXPECT_TRUE(decoded[Command::kSpeakUnderCursor].empty()) << "an empty list turns the keys off";
  EXPECT_EQ(decoded[Command::kRestore], (std::vector<KeyCombo>{{0, 0x77}}));
  EXPECT_EQ(decoded[Command::kToggleFullWidth], defaults[Command::kToggleFullWidth]) << "missing: default";
  EXPECT_EQ(decodeKeyBindings(encodeKeyBindings(decoded)), decoded);
  std::string text = encodeKeyBindings(defaults);
  EXPECT_EQ(text.rfind("{\n  \"toggleFullScreen\": [\n    \"Ctrl+`\",\n    \"Alt+`\",\n", 0), 0u) << text;
  EXPECT_NE(text.find("\"restore\": [],"), std::string::npos);
}

// The file obeys the API's rules: no key held by two commands. The entry
// that would take a key another command holds is left out, with its reason.
TEST(KeyBindingsFile, AKeyHeldTwiceIsLeftOutWithItsReason) {
  KeyBindingMap defaults = defaultKeyBindings();
  struct Case {
    const char* file;
    std::vector<Command> leftOut;
  };
  for (const Case& c : std::vector<Case>{
           {R"({"zoomIn":["F9"],"zoomOut":["F9"],"quit":["F9"]})", {Command::kZoomOut, Command::kQuit}},
           {R"({"zoomIn":["Ctrl+Alt+Left"]})", {Command::kZoomIn}},     // Pan Left's default
           {R"({"toggleFullScreen":["Ctrl+="],"zoomIn":["F3"]})", {}},  // a swap holds
           {R"({"zoomOut":["Ctrl+="],"zoomIn":["F3"]})", {Command::kZoomOut, Command::kZoomIn}},
       }) {
    std::vector<std::string> refused;
    KeyBindingMap decoded = decodeKeyBindings(c.file, &refused);
    EXPECT_EQ(refused.size(), c.leftOut.size()) << c.file;
    for (Command command : c.leftOut) EXPECT_EQ(decoded[command], defaults[command]) << c.file;
    for (const std::string& why : refused) EXPECT_NE(why.find("is already bound to"), std::string::npos) << why;
    std::map<std::string, int> holders;
    for (const auto& [command, combos] : decoded)
      for (const KeyCombo& combo : combos) ++holders[formatKeyCombo(combo)];
    for (const auto& [combo, count] : holders) EXPECT_EQ(count, 1) << c.file << " " << combo;
  }
}

// A refused key is logged as another program's, or as this program's own
// where one of its registered keys is the same combination.
TEST(KeyBindingsFile, ATakenKeyNamesWhoHoldsIt) {
  KeyCombo f3 = *parseKeyCombo("F3");
  std::vector<BoundKey> keys = {
      {Command::kToggleFullScreen, f3, 10, RegistrationState::kRegistered},
      {Command::kQuit, f3, 100, RegistrationState::kTaken},
      {Command::kZoomIn, *parseKeyCombo("Ctrl+="), 4, RegistrationState::kTaken},
  };
  EXPECT_EQ(describeTakenKey(keys, keys[1]), "hotkey F3 is held by Vistrel itself, for \"" +
                                                 std::string(commandRow(Command::kToggleFullScreen).label) + "\"");
  EXPECT_EQ(describeTakenKey(keys, keys[2]), "hotkey Ctrl+= is held by another program");
  keys[0].state = RegistrationState::kTaken;
  EXPECT_EQ(describeTakenKey(keys, keys[1]), "hotkey F3 is held by another program") << "neither holds it";
}

}  // namespace
}  // namespace vistrel
