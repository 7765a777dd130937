// The keys people bind to the commands. The hotkey table (command_table.h)
// is the default; hotkeys.json beside the settings file (which keeps its own
// form) holds each command's list of combinations in readable form:
//   {"toggleFullScreen": ["Ctrl+`", "Alt+`", "F3"], "restore": [], ...}
// An empty list turns a command's keys off; a missing or unreadable file
// means the defaults; a malformed entry (not a list, or an unreadable
// combination in it) is ignored, the command keeping its default, and the
// rest is kept. Esc keeps its own rule (held only during an optical stage)
// and is not in the file.
//
// Every binding has a hotkey identifier: a default binding keeps its
// table's identifier (1 to 11, as always), any other gets one from 100 up.
// Windows accepts or refuses each registration; a refusal means another
// program holds the combination, and that is kept and shown, never lost.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/commands/command.h"
#include "src/commands/key_combo.h"
#include "src/platform/types.h"

namespace vistrel {

struct CommandInfo {
  Command command;
  std::string_view name;   // the key in hotkeys.json and the API
  std::string_view label;  // what the page shows
};
extern const std::vector<CommandInfo> kCommandInfo;  // every command, in enumeration order
const CommandInfo& commandInfo(Command command);
std::optional<Command> commandNamed(std::string_view name);

using KeyBindingMap = std::map<Command, std::vector<KeyCombo>>;
KeyBindingMap defaultKeyBindings();
KeyBindingMap decodeKeyBindings(std::string_view text);
std::string encodeKeyBindings(const KeyBindingMap& bindings);
std::string keyBindingsPath();

// Reads hotkeys.json (start-up); a missing or unusable file means the
// defaults.
void loadKeyBindings();

enum class RegistrationState { kPending, kRegistered, kTaken };
struct BoundKey {
  Command command;
  KeyCombo combo;
  std::int32_t id;
  RegistrationState state;
};
// The current bindings in registration order: the table's rows still bound,
// in table order, then the others by command.
std::vector<BoundKey> boundKeys();
// The command a hotkey identifier is bound to now (Esc's included).
std::optional<Command> commandForBoundHotkey(std::uintptr_t id);
// The command's keys in readable form, and whether they are its defaults.
std::vector<std::string> keysOf(Command command);
bool hasDefaultKeys(Command command);

// Window thread: registers every binding, recording what Windows answered /
// unregisters every identifier in use (and Esc's), ascending.
void registerKeyBindings(windowHandle window);
void unregisterKeyBindings(windowHandle window);

// Any thread. Sets one command's keys (readable form) or puts every command
// back to its defaults, saves hotkeys.json, and has the window thread
// register the new bindings, waiting for it at most a few seconds. A
// problem (an unreadable combination, one already bound to another command)
// changes nothing and is described in *error.
bool setCommandKeys(Command command, const std::vector<std::string>& keys, std::string* error);
void resetKeyBindings();

// GET /api/hotkeys: every command with its label, its keys and whether each
// is registered, compact, one line feed.
std::string hotkeysReplyBody();

// Forgets changes and states: the defaults, nothing registered. Tests only.
void resetKeyBindingsForTesting();

}  // namespace vistrel
