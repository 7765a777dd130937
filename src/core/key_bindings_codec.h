// The keys people bind to the commands, as values. The hotkey table
// (command_table.h) is the default; hotkeys.json beside the settings file
// (which keeps its own form) holds each command's list of combinations in
// readable form:
//   {"toggleFullScreen": ["Ctrl+`", "Alt+`", "F3"], "restore": [], ...}
// An empty list turns a command's keys off; a missing or unreadable file
// means the defaults; a malformed entry (not a list, or an unreadable
// combination in it) is ignored, the command keeping its default, and the
// rest is kept. Esc is a fixed binding (held only during an optical stage)
// and is not in the file; the panning commands' keys are in it, and are held
// only during an optical stage.
//
// Every binding has a hotkey identifier: a default binding keeps its table's
// identifier (1 to 15), any other gets one from 100 up. Pure.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/core/command.h"
#include "src/core/command_table.h"
#include "src/core/key_combo.h"
#include "src/json/json_writer.h"

namespace vistrel {

using KeyBindingMap = std::map<Command, std::vector<KeyCombo>>;
KeyBindingMap defaultKeyBindings();
// Each entry of a command left out (not a list, a combination that cannot
// be read or that no hotkey may be, hotkeyRefusal) is told in *refused, as
// "<command>: <why>".
KeyBindingMap decodeKeyBindings(std::string_view text, std::vector<std::string>* refused = nullptr);
std::string encodeKeyBindings(const KeyBindingMap& bindings);

// What Windows answered to a binding's registration: not asked yet,
// accepted, or refused because another program holds the combination.
enum class RegistrationState { kPending, kRegistered, kTaken };
struct BoundKey {
  Command command;
  KeyCombo combo;
  std::int32_t id;
  RegistrationState state;
  bool fixed = false;  // Esc: no binding people change, never in the file or the reply
  // As the keyboard in use shows it, where its layout names the key
  // otherwise than the readable form (shownKeyCombo); empty otherwise.
  std::string shown = {};
};
// When the key is registered: a fixed key only during an optical stage,
// any other as its command's keys are.
Held heldFor(const BoundKey& key);
// The modifiers to register the key with: MOD_NOREPEAT unless its command
// repeats while held.
std::uint32_t registrationModifiers(const BoundKey& key);
// The bindings in registration order, all pending: the table's rows still
// bound (the fixed ones always), in table order, then the others by command.
std::vector<BoundKey> boundKeysFor(const KeyBindingMap& bindings);

// The log's line for a key Windows refused: held by another program, or,
// where one of keys registered holds the same combination, by this
// program itself (then for which command).
std::string describeTakenKey(const std::vector<BoundKey>& keys, const BoundKey& taken);

// Another command than `command` that holds one of combos, and which of
// them; nothing when none does.
struct KeyHolder {
  Command command;
  KeyCombo combo;
};
std::optional<KeyHolder> anotherCommandHolding(const KeyBindingMap& bindings, Command command,
                                               const std::vector<KeyCombo>& combos);

// Why the keys cannot be given to the command (an unreadable combination,
// one no hotkey may be, one already bound to another command), or nothing; *combos gets the
// parsed combinations, repeats dropped.
std::optional<std::string> checkCommandKeys(const KeyBindingMap& bindings, Command command,
                                            const std::vector<std::string>& keys, std::vector<KeyCombo>* combos);

// GET /api/hotkeys: every command with its label, its keys and whether each
// is registered, compact, one line feed.
std::string encodeHotkeysReply(const std::vector<BoundKey>& keys);
// Its members alone, into an object the writer has open (a failed save's
// reply puts its error first).
void writeHotkeysReplyMembers(JsonWriter& writer, const std::vector<BoundKey>& keys);

}  // namespace vistrel
