#include "src/core/key_bindings_codec.h"

#include <algorithm>

#include "src/base/win_constants.h"
#include "src/core/command_table.h"
#include "src/core/key_rules.h"
#include "src/json/json_reader.h"
#include "src/json/json_writer.h"

namespace vistrel {

const std::vector<CommandInfo> kCommandInfo = {
    {Command::kToggleFullScreen, "toggleFullScreen", "Latch Zoom In / Out"},
    {Command::kToggleFullWidth, "toggleFullWidth", "Maximize Horizontal Width"},
    {Command::kRestore, "restore", "Restore Window / Exit Zoom"},
    {Command::kZoomIn, "zoomIn", "Zoom In"},
    {Command::kZoomOut, "zoomOut", "Zoom Out"},
    {Command::kZoomReset, "zoomReset", "Reset Zoom"},
    {Command::kCycleFilter, "cycleFilter", "Cycle Low-Vision Filter"},
    {Command::kSpeakUnderCursor, "speakUnderCursor", "Speak Under Cursor"},
    {Command::kToggleLowVisionProfile, "toggleLowVisionProfile", "Toggle Ulvo / Low-Vision Comfort Mode"},
    {Command::kOpenControlPage, "openControlPage", "Open Vistrel Controls"},
    {Command::kQuit, "quit", "Quit Vistrel"},
    {Command::kPanLeft, "panLeft", "Pan View Left (optical stage)"},
    {Command::kPanRight, "panRight", "Pan View Right (optical stage)"},
    {Command::kPanUp, "panUp", "Pan View Up (optical stage)"},
    {Command::kPanDown, "panDown", "Pan View Down (optical stage)"},
};

const CommandInfo& commandInfo(Command command) {
  for (const CommandInfo& info : kCommandInfo) {
    if (info.command == command) return info;
  }
  return kCommandInfo.front();  // not reached: every command is listed
}

std::optional<Command> commandNamed(std::string_view name) {
  for (const CommandInfo& info : kCommandInfo) {
    if (info.name == name) return info.command;
  }
  return std::nullopt;
}

namespace {

constexpr std::int32_t kFirstCustomHotkeyId = 100;

KeyCombo comboOf(const HotkeyRow& row) { return KeyCombo{row.modifiers & ~MOD_NOREPEAT, row.key}; }

// Esc keeps its own rule; every other row is a binding people may change.
bool isBinding(const HotkeyRow& row) { return row.id != kEscHotkeyId; }

}  // namespace

KeyBindingMap defaultKeyBindings() {
  KeyBindingMap map;
  for (const CommandInfo& info : kCommandInfo) map[info.command];
  for (const HotkeyRow& row : kHotkeys) {
    if (isBinding(row)) map[row.command].push_back(comboOf(row));
  }
  return map;
}

KeyBindingMap decodeKeyBindings(std::string_view text, std::vector<std::string>* refused) {
  KeyBindingMap map = defaultKeyBindings();
  std::optional<JsonValue> document = parseWholeJson(text);
  if (!document || !document->isObject()) return map;
  for (const auto& [name, value] : document->members) {
    std::optional<Command> command = commandNamed(name);
    if (!command || !value.isArray()) continue;
    std::vector<KeyCombo> combos;
    bool wellFormed = true;
    for (const JsonValue& entry : value.items) {
      std::optional<KeyCombo> combo = entry.isString() ? parseKeyCombo(entry.string) : std::nullopt;
      if (!combo) {
        wellFormed = false;
        break;
      }
      // A combination no hotkey may be (one people type, one AltGr types)
      // is ignored like a malformed entry: the command keeps its default.
      if (std::optional<std::string> refusal = hotkeyRefusal(*combo)) {
        if (refused) refused->push_back(name + ": " + *refusal);
        wellFormed = false;
        break;
      }
      if (std::find(combos.begin(), combos.end(), *combo) == combos.end()) combos.push_back(*combo);
    }
    if (wellFormed) map[*command] = combos;
  }
  return map;
}

std::string encodeKeyBindings(const KeyBindingMap& map) {
  JsonWriter writer(JsonWriter::Style::kIndented);
  writer.beginObject();
  for (const CommandInfo& info : kCommandInfo) {
    writer.key(info.name);
    writer.beginArray();
    auto it = map.find(info.command);
    if (it != map.end()) {
      for (const KeyCombo& combo : it->second) writer.string(formatKeyCombo(combo));
    }
    writer.endArray();
  }
  writer.endObject();
  return writer.text();
}

std::vector<BoundKey> boundKeysFor(const KeyBindingMap& bindings) {
  std::vector<BoundKey> keys;
  KeyBindingMap rest = bindings;
  for (const HotkeyRow& row : kHotkeys) {
    if (!isBinding(row)) continue;
    std::vector<KeyCombo>& combos = rest[row.command];
    auto it = std::find(combos.begin(), combos.end(), comboOf(row));
    if (it == combos.end()) continue;
    keys.push_back(BoundKey{row.command, comboOf(row), row.id, RegistrationState::kPending});
    combos.erase(it);
  }
  std::int32_t next = kFirstCustomHotkeyId;
  for (const CommandInfo& info : kCommandInfo) {
    for (const KeyCombo& combo : rest[info.command]) {
      keys.push_back(BoundKey{info.command, combo, next++, RegistrationState::kPending});
    }
  }
  return keys;
}

std::optional<std::string> checkCommandKeys(const KeyBindingMap& bindings, Command command,
                                            const std::vector<std::string>& keys, std::vector<KeyCombo>* combos) {
  combos->clear();
  for (const std::string& text : keys) {
    std::optional<KeyCombo> combo = parseKeyCombo(text);
    if (!combo) return "\"" + text + "\" is not a key combination this program can use";
    if (std::optional<std::string> refusal = hotkeyRefusal(*combo)) return refusal;
    if (std::find(combos->begin(), combos->end(), *combo) == combos->end()) combos->push_back(*combo);
  }
  for (const auto& [other, otherCombos] : bindings) {
    if (other == command) continue;
    for (const KeyCombo& combo : *combos) {
      if (std::find(otherCombos.begin(), otherCombos.end(), combo) != otherCombos.end()) {
        return formatKeyCombo(combo) + " is already bound to \"" + std::string(commandInfo(other).label) + "\"";
      }
    }
  }
  return std::nullopt;
}

std::string encodeHotkeysReply(const std::vector<BoundKey>& keys) {
  JsonWriter writer(JsonWriter::Style::kCompact);
  writer.beginObject();
  writer.key("commands");
  writer.beginArray();
  for (const CommandInfo& info : kCommandInfo) {
    writer.beginObject();
    writer.key("command");
    writer.string(info.name);
    writer.key("label");
    writer.string(info.label);
    writer.key("keys");
    writer.beginArray();
    for (const BoundKey& key : keys) {
      if (key.command != info.command) continue;
      writer.beginObject();
      writer.key("keys");
      writer.string(formatKeyCombo(key.combo));
      writer.key("registered");
      writer.boolean(key.state == RegistrationState::kRegistered);
      writer.key("taken");
      writer.boolean(key.state == RegistrationState::kTaken);
      if (std::optional<std::string_view> use = commonShortcutUse(key.combo)) {
        writer.key("commonUse");  // what applications use the combination for
        writer.string(*use);
      }
      writer.endObject();
    }
    writer.endArray();
    writer.endObject();
  }
  writer.endArray();
  writer.endObject();
  return writer.text() + "\n";
}

}  // namespace vistrel
