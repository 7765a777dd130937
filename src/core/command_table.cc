#include "src/core/command_table.h"

namespace vistrel {

std::optional<Command> commandNamed(std::string_view name) {
  for (const CommandRow& row : kCommands) {
    if (row.name == name) return row.command;
  }
  return std::nullopt;
}

std::optional<Command> commandForMenuItem(std::uintptr_t id) {
  for (const TrayMenuRow& row : kTrayMenu) {
    if (row.id == id && row.command) return row.command;  // separators have none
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
