/*
 * Translates names and menu identifiers into commands or Actions by searching the tables of
 * command_table.h and the settings files' fields. An Action made here holds either a command or a
 * setting, and nothing is run.
 */
#include "src/core/command_table.h"

#include "src/core/choices.h"
#include "src/core/settings_codec.h"
#include "src/core/view_codec.h"

namespace vistrel {
namespace {

// The setting action of a submenu's item, whose identifiers run from
// `firstId` in the order of the stored names; nothing outside that run.
template <typename Known>
std::optional<Action> choiceItem(std::uintptr_t id, std::uintptr_t firstId, Setting setting) {
  const auto& names = ChoiceNames<Known>::names;
  // Tested before the unsigned subtraction, which would wrap below firstId. Filter item 1103 gives
  // names[1103 - 1101], "yellowOnBlack".
  if (id < firstId || id >= firstId + names.size()) return std::nullopt;
  return Action{std::nullopt, setting, std::string(names[id - firstId])};
}

}  // namespace

std::optional<Command> commandNamed(std::string_view name) {
  for (const CommandRow& row : kCommands) {
    if (row.name == name) return row.command;
  }
  return std::nullopt;
}

std::optional<Action> actionForMenuItem(std::uintptr_t id) {
  if (id == 0) return std::nullopt;  // separators and submenus
  // This item has no row in kTrayMenu, so the loop below would miss it.
  if (id == kCycleFilterMenuId) return Action{Command::kCycleFilter, std::nullopt, {}};
  for (const TrayMenuRow& row : kTrayMenu) {
    if (row.id == id && row.command) return Action{row.command, std::nullopt, {}};
  }
  // The identifier runs must not overlap: filters take 1101 to 1105, engines 1111 and 1112.
  if (std::optional<Action> filter = choiceItem<Filter>(id, kFilterMenuIds, Setting::kFilter)) return filter;
  return choiceItem<Engine>(id, kEngineMenuIds, Setting::kEngine);
}

std::optional<Action> actionNamed(std::string_view name, std::string value) {
  for (const ActionRow& row : kActions) {
    if (row.name == name) return Action{row.command, std::nullopt, std::move(value)};
  }
  // A command's name wins over a setting's, and configFields over viewFields. The value is passed
  // on as it came.
  std::optional<Setting> setting = settingNamed(configFields(), name);
  if (!setting) setting = settingNamed(viewFields(), name);
  if (!setting) return std::nullopt;
  return Action{std::nullopt, setting, std::move(value)};
}

}  // namespace vistrel
