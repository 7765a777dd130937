/*
 * Checks that hotkey identifiers, tray menu identifiers and action names lead to the right
 * commands and that unknown ones lead to none. A second test walks the tables themselves to find
 * repeated identifiers.
 */
#include "src/commands/command_table.h"

#include <gtest/gtest.h>

#include <set>

namespace vistrel {
namespace {

TEST(CommandTable, EachSourceFindsItsCommand) {
  EXPECT_EQ(commandForHotkey(1), Command::kToggleFullScreen);
  EXPECT_EQ(commandForHotkey(3), Command::kToggleFullWidth);
  EXPECT_EQ(commandForHotkey(9), Command::kRestore);
  // Identifiers 3 and 11 give the same command: rows may share a command, but not an identifier.
  EXPECT_EQ(commandForHotkey(11), Command::kToggleFullWidth);
  EXPECT_EQ(commandForMenuItem(1001), Command::kOpenControlPage);
  EXPECT_EQ(commandForMenuItem(1004), Command::kToggleLowVisionProfile);
  EXPECT_EQ(commandForMenuItem(1008), Command::kQuit);
  EXPECT_EQ(commandForAction("speakCursor"), Command::kSpeakUnderCursor);
  EXPECT_EQ(commandForAction("zoomReset"), Command::kZoomReset);

  // The system's own hotkey identifiers, separators, setting actions and
  // names in another letter case reach nothing.
  for (std::uintptr_t id : {std::uintptr_t{0}, std::uintptr_t{12}, static_cast<std::uintptr_t>(-2)}) {
    EXPECT_FALSE(commandForHotkey(id)) << id;
  }
  EXPECT_FALSE(commandForMenuItem(0));
  EXPECT_FALSE(commandForMenuItem(1009));
  for (const char* name : {"filter", "lowVision", "Restore", "", "quit"}) EXPECT_FALSE(commandForAction(name)) << name;
}

TEST(CommandTable, IdentifiersAreUniqueAndHotkeysKeepOneToEleven) {
  std::set<std::int32_t> hotkeys;
  // The second member of insert's result is false for an identifier already in the set, so a
  // repeat fails at its own row; comparing the set alone would hide it.
  for (const HotkeyRow& row : kHotkeys) EXPECT_TRUE(hotkeys.insert(row.id).second) << row.id;
  EXPECT_EQ(hotkeys, (std::set<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  std::set<std::uintptr_t> items;
  for (const TrayMenuRow& row : kTrayMenu) {
    // Rows without a command are left out, so their identifiers may repeat.
    if (row.command) {
      EXPECT_TRUE(items.insert(row.id).second) << row.id;
    }
  }
  EXPECT_EQ(items.size(), 8u);
}

}  // namespace
}  // namespace vistrel
