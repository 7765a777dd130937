/*
 * Checks the two field tables, configFields for StageConfig and viewFields for ViewSettings, that
 * tie a setting to its key, its action and the function that takes an API value. One test walks
 * both tables and counts the rows of each setting. The other looks rows up through actionNamed and
 * rowFor and feeds them values.
 */
#include "src/core/settings_fields.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "src/core/command_table.h"
#include "src/core/settings_codec.h"
#include "src/core/view_codec.h"

namespace vistrel {
namespace {

// Each setting action is one row's, which takes the API's value; no name
// is used twice.
TEST(SettingsFields, EverySettingActionIsOneRow) {
  std::map<Setting, int> rowsOf;
  std::set<std::string_view> actions;
  // The key set is new for each table while rowsOf and actions span both, so two tables may share
  // a key but never an action.
  auto count = [&](const auto& rows) {
    std::set<std::string_view> keys;
    for (const auto& row : rows) {
      EXPECT_TRUE(keys.insert(row.key).second) << row.key;
      if (!row.setting) continue;
      ++rowsOf[*row.setting];
      EXPECT_TRUE(actions.insert(row.action).second) << row.action;
      EXPECT_NE(row.take, nullptr) << row.key;
      EXPECT_EQ(actionNamed(row.action, "on")->setting, row.setting) << row.action;
    }
  };
  count(configFields());
  count(viewFields());
  // A setting without a row reads as 0 here and fails. The bound must remain the last enumerator,
  // or later settings go uncounted.
  for (int setting = 0; setting <= static_cast<int>(Setting::kVoiceName); ++setting) {
    EXPECT_EQ(rowsOf[static_cast<Setting>(setting)], 1) << setting;
  }
}

// An API value a row cannot take changes nothing.
TEST(SettingsFields, TakeKeepsTheRulesOfEachValue) {
  struct Case {
    std::string_view action;
    std::string value;
    bool taken;
  };
  for (const Case& c : std::vector<Case>{
           {"zoomStep", "0.25", true},
           {"zoomStep", "0.3", false},
           {"wheelZoom", "off", true},
           {"wheelZoom", "shift", false},
           {"voiceRate", "-10", true},
           {"voiceRate", "11", false},
           {"voiceVolume", "101", false},
           {"voiceName", "Zira", true},
           {"voiceName", "a\nb", false},
           {"smoothZoom", "ON", true},
       }) {
    const FieldRow<ViewSettings>* row = rowFor(viewFields(), *actionNamed(c.action, "")->setting);
    ASSERT_NE(row, nullptr) << c.action;
    // Fresh settings for each case, so that equality with the defaults shows a refused value wrote
    // nothing.
    ViewSettings settings;
    EXPECT_EQ(row->take(settings, c.value), c.taken) << c.action << " " << c.value;
    if (!c.taken) {
      EXPECT_EQ(settings, ViewSettings{}) << c.action << " " << c.value;
    }
  }
  StageConfig config;
  const FieldRow<StageConfig>* engine = rowFor(configFields(), Setting::kEngine);
  ASSERT_NE(engine, nullptr);
  EXPECT_TRUE(engine->take(config, "")) << "any name is kept, the empty one too";
  EXPECT_EQ(config.engine, "");
}

}  // namespace
}  // namespace vistrel
