#include "src/core/command_table.h"

#include "src/core/choices.h"

namespace vistrel {

std::optional<Command> commandNamed(std::string_view name) {
  for (const CommandRow& row : kCommands) {
    if (row.name == name) return row.command;
  }
  return std::nullopt;
}

std::optional<Action> actionForMenuItem(std::uintptr_t id) {
  if (id == 0) return std::nullopt;  // separators and submenus
  if (id == kCycleFilterMenuId) return Action{Command::kCycleFilter, std::nullopt, {}};
  for (const TrayMenuRow& row : kTrayMenu) {
    if (row.id == id && row.command) return Action{row.command, std::nullopt, {}};
  }
  const auto& filters = ChoiceNames<Filter>::names;
  if (id >= kFilterMenuIds && id < kFilterMenuIds + filters.size()) {
    return Action{std::nullopt, Setting::kFilter, std::string(filters[id - kFilterMenuIds])};
  }
  const auto& engines = ChoiceNames<Engine>::names;
  if (id >= kEngineMenuIds && id < kEngineMenuIds + engines.size()) {
    return Action{std::nullopt, Setting::kEngine, std::string(engines[id - kEngineMenuIds])};
  }
  return std::nullopt;
}

std::optional<Action> actionNamed(std::string_view name, std::string value) {
  for (const ActionRow& row : kActions) {
    if (row.name == name) return Action{row.command, std::nullopt, std::move(value)};
  }
  for (const SettingRow& row : kSettingActions) {
    if (row.name == name) return Action{std::nullopt, row.setting, std::move(value)};
  }
  return std::nullopt;
}

}  // namespace vistrel
