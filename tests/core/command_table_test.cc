/*
 * Looks commands and settings up by the routes that lead to them, an action's name, a tray item's
 * id and a command's own name, and then checks that the tables behind those routes agree with one
 * another. The small helpers reduce an optional Action to its command or its setting, so a missing
 * action and an action without that part both compare as nullopt. Where that difference matters,
 * the tests ask actionNamed or actionForMenuItem directly.
 */
#include "src/core/command_table.h"

#include <gtest/gtest.h>

#include <set>

namespace vistrel {
namespace {

// An empty result has two meanings: the name is unknown, or its action sets a setting instead.
// "filter" is of the second kind.
std::optional<Command> commandForAction(std::string_view name) {
  std::optional<Action> action = actionNamed(name, "");
  return action ? action->command : std::nullopt;
}

// The value "on" is passed for filter too, because only the setting of the resulting action is
// looked at.
std::optional<Setting> settingForAction(std::string_view name) {
  std::optional<Action> action = actionNamed(name, "on");
  return action ? action->setting : std::nullopt;
}

std::optional<Command> commandForMenuItem(std::uintptr_t id) {
  std::optional<Action> action = actionForMenuItem(id);
  return action ? action->command : std::nullopt;
}

TEST(CommandTable, EachSourceFindsItsCommand) {
  EXPECT_EQ(commandForMenuItem(1001), Command::kOpenControlPage);
  EXPECT_EQ(commandForMenuItem(1004), Command::kToggleLowVisionProfile);
  EXPECT_EQ(commandForMenuItem(1008), Command::kQuit);
  EXPECT_EQ(commandForAction("speakCursor"), Command::kSpeakUnderCursor);
  EXPECT_EQ(commandForAction("zoomReset"), Command::kZoomReset);
  EXPECT_EQ(settingForAction("filter"), Setting::kFilter);
  EXPECT_EQ(settingForAction("doubleTapCtrl"), Setting::kDoubleTapCtrl);
  EXPECT_EQ(actionNamed("engine", "smartHybrid")->value, "smartHybrid");

  // Separators, setting actions and names in another letter case reach no
  // command; unknown names reach nothing at all.
  EXPECT_EQ(commandForMenuItem(1005), Command::kCycleFilter);
  EXPECT_FALSE(actionForMenuItem(0));
  EXPECT_EQ(commandForMenuItem(1010), Command::kReadSelection);
  EXPECT_EQ(commandForMenuItem(1012), Command::kCheckThisPc);
  EXPECT_FALSE(actionForMenuItem(1013));

  // The submenus' items choose a setting: each filter and engine, by its
  // stored name, and nothing past the last.
  struct Case {
    std::uintptr_t id;
    std::optional<Setting> setting;
    const char* value;
  };
  // Filters take the ids 1101 to 1105 and engines 1111 and 1112, so the third filter is 1103. 1106
  // and 1113 are one past the end of each range and must choose no setting.
  for (const Case& c : {Case{1101, Setting::kFilter, "normal"}, Case{1103, Setting::kFilter, "yellowOnBlack"},
                        Case{1105, Setting::kFilter, "grayscale"}, Case{1106, std::nullopt, ""},
                        Case{1111, Setting::kEngine, "opticalStage"}, Case{1112, Setting::kEngine, "smartHybrid"},
                        Case{1113, std::nullopt, ""}}) {
    std::optional<Action> action = actionForMenuItem(c.id);
    EXPECT_EQ(action ? action->setting : std::nullopt, c.setting) << c.id;
    if (action) {
      EXPECT_EQ(action->value, c.value) << c.id;
    }
  }
  // "filter" and "lowVision" stand in this list but not in the next, which holds the names that
  // must give no action at all. "Filter" there shows that letter case counts.
  for (const char* name : {"filter", "lowVision", "Restore", "", "quit"}) EXPECT_FALSE(commandForAction(name)) << name;
  for (const char* name : {"Restore", "", "quit", "Filter"}) EXPECT_FALSE(actionNamed(name, "")) << name;
}

TEST(CommandTable, IdentifiersAreUniqueAndHotkeysKeepTheirNumbers) {
  std::set<std::int32_t> hotkeys;
  // insert reports false in second when the id is already in the set, so a duplicate fails at its
  // own row.
  for (const HotkeyRow& row : kHotkeys) EXPECT_TRUE(hotkeys.insert(row.id).second) << row.id;
  // The whole set is compared, so a gap, a changed number or an added hotkey fails here, and a new
  // row needs its number in this list.
  EXPECT_EQ(hotkeys, (std::set<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
  std::set<std::uintptr_t> items;
  for (const TrayMenuRow& row : kTrayMenu) {
    // Rows without a command are passed over, so the 11 below counts the items that run one and
    // grows with each such item added.
    if (row.command) {
      EXPECT_TRUE(items.insert(row.id).second) << row.id;
    }
  }
  EXPECT_EQ(items.size(), 11u);
}

// One row a command, found by its name; each tray item has a label, and
// only the panning keys repeat and wait for an optical stage.
TEST(CommandTable, EveryCommandHasOneRow) {
  for (std::size_t i = 0; i < kCommands.size(); ++i) {
    const CommandRow& row = kCommands[i];
    // The table is in the order of the enum: row i holds the command whose value is i. A command
    // inserted in one place but not the same place in the other fails here.
    EXPECT_EQ(static_cast<std::size_t>(row.command), i) << row.name;
    // The addresses are compared, not the contents: commandRow must hand back the row in the table
    // itself, not a copy.
    EXPECT_EQ(&commandRow(row.command), &row);
    EXPECT_EQ(commandNamed(row.name), row.command);
    EXPECT_FALSE(row.label.empty());
    // True for a name that starts with "pan". The two checks below work both ways: a panning
    // command must repeat and wait for the optical stage, and any other command must do neither.
    bool pans = row.name.rfind("pan", 0) == 0;
    EXPECT_EQ(row.repeats, pans) << row.name;
    EXPECT_EQ(row.held == Held::kDuringOpticalStage, pans) << row.name;
  }
  EXPECT_FALSE(commandNamed("Restore"));
  for (const TrayMenuRow& row : kTrayMenu) {
    if (row.command) {
      EXPECT_FALSE(commandRow(*row.command).trayLabel.empty()) << row.id;
    }
  }
}

}  // namespace
}  // namespace vistrel
