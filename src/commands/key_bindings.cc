/*
 * Keeps the current key bindings and carries each change to three places: memory, hotkeys.json and
 * Windows. One shared Bindings object, guarded by its own mutex, holds the wanted combinations and
 * the numbered list derived from them. A change is checked first, then stored, saved and
 * registered, in that order, because registering reads the stored list. Old identifiers are
 * unregistered before new ones are registered, both on the window thread. Replies and hotkey
 * lookups work on copies of the same state.
 */
#include "src/commands/key_bindings.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <future>
#include <memory>

#include "src/base/mutex.h"
#include "src/commands/command_table.h"
#include "src/json/json_reader.h"
#include "src/json/json_writer.h"
#include "src/platform/platform.h"
#include "src/platform/window_thread.h"
#include "src/settings/settings.h"

namespace vistrel {

// The order counts: identifiers from 100 up are handed out in it, and hotkeys.json and the hotkeys
// reply list the commands in it. A command left out would lose its custom keys and its place in
// the file.
const std::vector<CommandInfo> kCommandInfo = {
    {Command::kToggleFullScreen, "toggleFullScreen", "Full screen stage (on / off)"},
    {Command::kToggleFullWidth, "toggleFullWidth", "Full width stage (on / off)"},
    {Command::kRestore, "restore", "Restore every window"},
    {Command::kZoomIn, "zoomIn", "Zoom in"},
    {Command::kZoomOut, "zoomOut", "Zoom out"},
    {Command::kZoomReset, "zoomReset", "Reset the zoom"},
    {Command::kCycleFilter, "cycleFilter", "Next colour filter"},
    {Command::kSpeakUnderCursor, "speakUnderCursor", "Speak what is under the cursor"},
    {Command::kToggleLowVisionProfile, "toggleLowVisionProfile", "Switch between low-vision and studio profiles"},
    {Command::kOpenControlPage, "openControlPage", "Open the control page"},
    {Command::kQuit, "quit", "Quit Vistrel"},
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

// Lies above the table's identifiers, so a custom binding cannot share a number with a default
// one.
constexpr std::int32_t kFirstCustomHotkeyId = 100;
// Bounds the wait in registerOnWindowThread, so a window thread that is busy cannot hold the
// caller forever.
constexpr std::chrono::seconds kRegistrationWait{3};

// Drops MOD_NOREPEAT so that the flag plays no part in comparing or formatting combinations;
// registerKeyBindings puts it back for Windows.
KeyCombo comboOf(const HotkeyRow& row) { return KeyCombo{row.modifiers & ~MOD_NOREPEAT, row.key}; }

// Three views of the bindings under one mutex: map_ is what was asked for, keys_ the same
// combinations with identifiers and states, registered_ the identifiers Windows accepted at the
// last registration. map_ and keys_ are replaced together, so they agree. The getters return
// copies, which lets callers loop over them and call Windows without holding the lock.
class Bindings {
 public:
  Bindings() { assign(defaultKeyBindings()); }

  std::vector<BoundKey> keys() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    return keys_;
  }

  KeyBindingMap map() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    return map_;
  }

  void set(const KeyBindingMap& bindings) EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    assignLocked(bindings);
  }

  void setState(std::int32_t id, RegistrationState state) EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    for (BoundKey& key : keys_) {
      if (key.id == id) key.state = state;
    }
  }

  // Identifiers that may be registered now or were registered before the
  // last change: every one that unregistering has to cover.
  std::vector<std::int32_t> idsInUse() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    // An identifier both registered and still bound appears twice here; unregisterKeyBindings
    // removes the repeats.
    std::vector<std::int32_t> ids = registered_;
    for (const BoundKey& key : keys_) ids.push_back(key.id);
    return ids;
  }

  void noteRegistered(std::vector<std::int32_t> ids) EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    registered_ = std::move(ids);
  }

 private:
  void assign(const KeyBindingMap& bindings) EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    assignLocked(bindings);
  }

  // Numbers the combinations in two passes. The first gives each default that is still bound its
  // table identifier; the second numbers what is left from 100. If the table binds A to a command
  // as 3 and the command now has A and B, A stays 3 and B becomes 100. registered_ is left alone
  // on purpose: the identifiers from before the change must still be unregistered.
  void assignLocked(const KeyBindingMap& bindings) REQUIRES(mutex_) {
    map_ = bindings;
    keys_.clear();
    KeyBindingMap rest = bindings;
    for (const HotkeyRow& row : kHotkeys) {
      if (row.when != HotkeyRow::When::kAlways) continue;
      std::vector<KeyCombo>& combos = rest[row.command];
      auto it = std::find(combos.begin(), combos.end(), comboOf(row));
      if (it == combos.end()) continue;
      keys_.push_back(BoundKey{row.command, comboOf(row), row.id, RegistrationState::kPending});
      // Taken out of the working copy, or the second pass would list the same combination again
      // under a custom identifier.
      combos.erase(it);
    }
    // Counting restarts with each change, so 100 may stand for another command afterwards. That is
    // why the old registrations have to go before the new ones are made.
    std::int32_t next = kFirstCustomHotkeyId;
    for (const CommandInfo& info : kCommandInfo) {
      for (const KeyCombo& combo : rest[info.command]) {
        keys_.push_back(BoundKey{info.command, combo, next++, RegistrationState::kPending});
      }
    }
  }

  Mutex mutex_;
  KeyBindingMap map_ GUARDED_BY(mutex_);
  std::vector<BoundKey> keys_ GUARDED_BY(mutex_);
  std::vector<std::int32_t> registered_ GUARDED_BY(mutex_);
};

Bindings& bindings() {
  static Bindings instance;
  return instance;
}

// Saves are whole files, one at a time.
Mutex g_keySaveMutex;

void save(const KeyBindingMap& map) EXCLUDES(g_keySaveMutex) {
  MutexLock lock(g_keySaveMutex);
  replaceSettingsFile(keyBindingsPath(), encodeKeyBindings(map));
}

// Registers on the window thread and waits for it, so a reply can say what
// Windows answered. Without a window thread (tests), the states stay pending.
void registerOnWindowThread() {
  windowHandle window = g_stage.hiddenWindow.load();
  if (window == 0) return;
  // On the window thread the work is done directly: waiting here would block the very thread that
  // has to run the task.
  if (onWindowThread()) {
    unregisterKeyBindings(window);
    registerKeyBindings(window);
    return;
  }
  // Shared with the task, because the wait below may give up first; the promise must still exist
  // when the task finally sets it.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  runOnWindowThread([window, done] {
    unregisterKeyBindings(window);
    registerKeyBindings(window);
    done->set_value();
  });
  // The result is not looked at. After a timeout the caller goes on, the task still runs later,
  // and keys not yet registered show as pending.
  finished.wait_for(kRegistrationWait);
}

}  // namespace

KeyBindingMap defaultKeyBindings() {
  KeyBindingMap map;
  // Indexing creates an empty list, so a command without default keys has an entry too.
  for (const CommandInfo& info : kCommandInfo) map[info.command];
  for (const HotkeyRow& row : kHotkeys) {
    if (row.when == HotkeyRow::When::kAlways) map[row.command].push_back(comboOf(row));
  }
  return map;
}

KeyBindingMap decodeKeyBindings(std::string_view text) {
  // Starting from the defaults means that a command the file does not mention, or gives in a
  // malformed way, keeps its own.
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
      // A repeated combination is kept once: Windows would refuse the second registration, and the
      // key would show as taken.
      if (std::find(combos.begin(), combos.end(), *combo) == combos.end()) combos.push_back(*combo);
    }
    // An empty list counts as well formed and replaces the defaults, which is how a command's keys
    // stay off after a restart.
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

std::string keyBindingsPath() { return pathBesideConfig("hotkeys.json"); }

void loadKeyBindings() {
  std::string text;
  bindings().set(platform().readFile(keyBindingsPath(), &text) ? decodeKeyBindings(text) : defaultKeyBindings());
}

std::vector<BoundKey> boundKeys() { return bindings().keys(); }

std::optional<Command> commandForBoundHotkey(std::uintptr_t id) {
  // Esc is answered first because it is not among the bound keys, whose list takes in only the
  // table's kAlways rows.
  if (id == static_cast<std::uintptr_t>(kEscHotkey.id)) return kEscHotkey.command;
  for (const BoundKey& key : bindings().keys()) {
    if (static_cast<std::uintptr_t>(key.id) == id) return key.command;
  }
  return std::nullopt;
}

std::vector<std::string> keysOf(Command command) {
  KeyBindingMap map = bindings().map();
  std::vector<std::string> keys;
  for (const KeyCombo& combo : map[command]) keys.push_back(formatKeyCombo(combo));
  return keys;
}

// Compares the lists in order, so the default keys given in another order do not count as the
// defaults.
bool hasDefaultKeys(Command command) { return bindings().map()[command] == defaultKeyBindings()[command]; }

void registerKeyBindings(windowHandle window) {
  std::vector<std::int32_t> registered;
  for (const BoundKey& key : bindings().keys()) {
    bool accepted = platform().RegisterHotKey(window, key.id, key.combo.modifiers | MOD_NOREPEAT, key.combo.key);
    bindings().setState(key.id, accepted ? RegistrationState::kRegistered : RegistrationState::kTaken);
    if (accepted) registered.push_back(key.id);
  }
  // Replaces the earlier list, so unregisterKeyBindings has to run first; otherwise identifiers
  // that are no longer bound would be forgotten while Windows still holds them.
  bindings().noteRegistered(std::move(registered));
}

void unregisterKeyBindings(windowHandle window) {
  std::vector<std::int32_t> ids = bindings().idsInUse();
  ids.push_back(kEscHotkey.id);
  // Sorting comes first because unique drops only neighbouring repeats. With 1 and 100 registered
  // and 1 and 2 now bound, the list 1, 100, 1, 2 plus Esc's identifier comes down to one call for
  // each.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  for (std::int32_t id : ids) platform().UnregisterHotKey(window, id);
}

// Every check comes before the first change, so a failure leaves memory, file and registrations as
// they were.
bool setCommandKeys(Command command, const std::vector<std::string>& keys, std::string* error) {
  std::vector<KeyCombo> combos;
  for (const std::string& text : keys) {
    std::optional<KeyCombo> combo = parseKeyCombo(text);
    if (!combo) {
      *error = "\"" + text + "\" is not a key combination this program can use";
      return false;
    }
    if (std::find(combos.begin(), combos.end(), *combo) == combos.end()) combos.push_back(*combo);
  }
  KeyBindingMap map = bindings().map();
  for (const auto& [other, otherCombos] : map) {
    // The command's own present keys are no conflict, since the new list replaces them.
    if (other == command) continue;
    for (const KeyCombo& combo : combos) {
      if (std::find(otherCombos.begin(), otherCombos.end(), combo) != otherCombos.end()) {
        *error = formatKeyCombo(combo) + " is already bound to \"" + std::string(commandInfo(other).label) + "\"";
        return false;
      }
    }
  }
  map[command] = combos;
  bindings().set(map);
  save(map);
  registerOnWindowThread();
  return true;
}

void resetKeyBindings() {
  KeyBindingMap map = defaultKeyBindings();
  bindings().set(map);
  save(map);
  registerOnWindowThread();
}

// A pending key is reported with both "registered" and "taken" false; a command without keys gets
// an empty list.
std::string hotkeysReplyBody() {
  std::vector<BoundKey> keys = bindings().keys();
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
      writer.endObject();
    }
    writer.endArray();
    writer.endObject();
  }
  writer.endArray();
  writer.endObject();
  return writer.text() + "\n";
}

void resetKeyBindingsForTesting() {
  bindings().set(defaultKeyBindings());
  // Needed as well, since set leaves the registered identifiers in place.
  bindings().noteRegistered({});
}

}  // namespace vistrel
