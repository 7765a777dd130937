#include "src/core/key_bindings_codec.h"

#include <algorithm>

#include "src/base/win_constants.h"
#include "src/core/command_table.h"
#include "src/core/key_rules.h"
#include "src/json/json_reader.h"
#include "src/json/json_writer.h"

namespace vistrel {

namespace {

constexpr std::int32_t kFirstCustomHotkeyId = 100;

KeyCombo comboOf(const HotkeyRow& row) { return KeyCombo{row.modifiers, row.key}; }

}  // namespace

Held heldFor(const BoundKey& key) { return key.fixed ? Held::kDuringOpticalStage : commandRow(key.command).held; }

std::uint32_t registrationModifiers(const BoundKey& key) {
  return commandRow(key.command).repeats ? key.combo.modifiers : key.combo.modifiers | MOD_NOREPEAT;
}

KeyBindingMap defaultKeyBindings() {
  KeyBindingMap map;
  for (const CommandRow& row : kCommands) map[row.command];
  for (const HotkeyRow& row : kHotkeys) {
    if (!row.fixed) map[row.command].push_back(comboOf(row));
  }
  return map;
}

namespace {

// The file's entries as the API would have taken them: an entry holding a
// key that another command holds (one keeping its defaults, or an entry
// earlier in the file) is left out, its command back to its defaults. A
// default brought back may clash with an entry kept before it, so the
// passes go on until none is left out; defaults never clash, so they end.
void leaveOutClashes(KeyBindingMap& map, const std::vector<Command>& fromFile, std::vector<std::string>* refused) {
  const KeyBindingMap defaults = defaultKeyBindings();
  std::vector<Command> kept = fromFile;
  auto clashFor = [&](std::size_t index) -> std::optional<std::pair<Command, KeyCombo>> {
    Command command = kept[index];
    for (const auto& [other, otherCombos] : map) {
      auto position = std::find(kept.begin(), kept.end(), other);
      bool heldBefore = position == kept.end() || position < kept.begin() + static_cast<std::ptrdiff_t>(index);
      if (other == command || !heldBefore) continue;
      for (const KeyCombo& combo : map[command]) {
        if (std::find(otherCombos.begin(), otherCombos.end(), combo) != otherCombos.end()) {
          return std::pair(other, combo);
        }
      }
    }
    return std::nullopt;
  };
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t i = 0; i < kept.size() && !changed; ++i) {
      std::optional<std::pair<Command, KeyCombo>> clash = clashFor(i);
      if (!clash) continue;
      if (refused) {
        refused->push_back(std::string(commandRow(kept[i]).name) + ": " + formatKeyCombo(clash->second) +
                           " is already bound to \"" + std::string(commandRow(clash->first).label) + "\"");
      }
      map[kept[i]] = defaults.at(kept[i]);
      kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
      changed = true;
    }
  }
}

}  // namespace

KeyBindingMap decodeKeyBindings(std::string_view text, std::vector<std::string>* refused) {
  KeyBindingMap map = defaultKeyBindings();
  std::optional<JsonValue> document = parseWholeJson(text);
  if (!document || !document->isObject()) return map;
  std::vector<Command> fromFile;
  for (const auto& [name, value] : document->members) {
    std::optional<Command> command = commandNamed(name);
    if (!command) continue;
    if (!value.isArray()) {
      if (refused) refused->push_back(name + ": not a list of keys");
      continue;
    }
    std::vector<KeyCombo> combos;
    bool wellFormed = true;
    for (const JsonValue& entry : value.items) {
      std::optional<KeyCombo> combo = entry.isString() ? parseKeyCombo(entry.string) : std::nullopt;
      if (!combo) {
        if (refused) {
          refused->push_back(name + ": " + (entry.isString() ? "\"" + entry.string + "\" is" : "an entry is") +
                             " not a key combination");
        }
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
    if (wellFormed) {
      map[*command] = combos;
      std::erase(fromFile, *command);  // a later entry for the same command counts
      fromFile.push_back(*command);
    }
  }
  leaveOutClashes(map, fromFile, refused);
  return map;
}

std::string encodeKeyBindings(const KeyBindingMap& map) {
  JsonWriter writer(JsonWriter::Style::kIndented);
  writer.beginObject();
  for (const CommandRow& row : kCommands) {
    writer.key(row.name);
    writer.beginArray();
    auto it = map.find(row.command);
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
    if (row.fixed) {
      keys.push_back(BoundKey{row.command, comboOf(row), row.id, RegistrationState::kPending, true});
      continue;
    }
    std::vector<KeyCombo>& combos = rest[row.command];
    auto it = std::find(combos.begin(), combos.end(), comboOf(row));
    if (it == combos.end()) continue;
    keys.push_back(BoundKey{row.command, comboOf(row), row.id, RegistrationState::kPending});
    combos.erase(it);
  }
  std::int32_t next = kFirstCustomHotkeyId;
  for (const CommandRow& row : kCommands) {
    for (const KeyCombo& combo : rest[row.command]) {
      keys.push_back(BoundKey{row.command, combo, next++, RegistrationState::kPending});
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
  if (std::optional<KeyHolder> holder = anotherCommandHolding(bindings, command, *combos)) {
    return formatKeyCombo(holder->combo) + " is already bound to \"" + std::string(commandRow(holder->command).label) +
           "\"";
  }
  return std::nullopt;
}

std::optional<KeyHolder> anotherCommandHolding(const KeyBindingMap& bindings, Command command,
                                               const std::vector<KeyCombo>& combos) {
  for (const auto& [other, otherCombos] : bindings) {
    if (other == command) continue;
    for (const KeyCombo& combo : combos) {
      if (std::find(otherCombos.begin(), otherCombos.end(), combo) != otherCombos.end()) return KeyHolder{other, combo};
    }
  }
  return std::nullopt;
}

std::string describeTakenKey(const std::vector<BoundKey>& keys, const BoundKey& taken) {
  std::string line = "hotkey " + (taken.shown.empty() ? formatKeyCombo(taken.combo) : taken.shown);
  for (const BoundKey& key : keys) {
    if (key.id != taken.id && key.combo == taken.combo && key.state == RegistrationState::kRegistered) {
      return line + " is held by Vistrel itself, for \"" + std::string(commandRow(key.command).label) + "\"";
    }
  }
  return line + " is held by another program";
}

std::string encodeHotkeysReply(const std::vector<BoundKey>& keys) {
  JsonWriter writer(JsonWriter::Style::kCompact);
  writer.beginObject();
  writeHotkeysReplyMembers(writer, keys);
  writer.endObject();
  return writer.release() + "\n";
}

void writeHotkeysReplyMembers(JsonWriter& writer, const std::vector<BoundKey>& keys) {
  writer.key("commands");
  writer.beginArray();
  for (const CommandRow& row : kCommands) {
    writer.beginObject();
    writer.key("command");
    writer.string(row.name);
    writer.key("label");
    writer.string(row.label);
    writer.key("keys");
    writer.beginArray();
    for (const BoundKey& key : keys) {
      if (key.command != row.command || key.fixed) continue;
      writer.beginObject();
      writer.key("keys");
      writer.string(formatKeyCombo(key.combo));
      if (!key.shown.empty()) {
        writer.key("shown");  // the same keys as this keyboard's layout names them
        writer.string(key.shown);
      }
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
}

}  // namespace vistrel
