/*
 * Holds the bound keys in memory, registers them with Windows and turns a hotkey identifier back
 * into its command. A change is edited, stored and saved under changeMutex_, and only then is the
 * front told, so that the window's thread can register the new keys. Registration works on copies
 * of keys_ with mutex_ released, then writes the answers back. registered_ and stageRegistered_
 * remember the identifiers Windows accepted, for keys held always and for those held during an
 * optical stage.
 */
#include "src/app/key_bindings.h"

#include <algorithm>
#include <utility>

#include "src/base/win_constants.h"
#include "src/core/command_table.h"
#include "src/core/key_rules.h"

namespace vistrel {

void KeyBindings::load() {
  KeyBindingMap bindings = settings_.keyBindings();
  MutexLock lock(mutex_);
  keys_ = boundKeysFor(bindings);
}

std::vector<BoundKey> KeyBindings::boundKeys() {
  MutexLock lock(mutex_);
  return keys_;
}

std::optional<Command> KeyBindings::commandForHotkey(std::uintptr_t id) {
  MutexLock lock(mutex_);
  for (const BoundKey& key : keys_) {
    // The key's identifier is widened rather than id narrowed: cut to 32 bits, an id of
    // 0x100000001 would match key 1.
    if (static_cast<std::uintptr_t>(key.id) == id) return key.command;
  }
  return std::nullopt;
}

std::vector<std::string> KeyBindings::keysOf(Command command, bool withFixed) {
  std::vector<std::string> keys;
  for (const HotkeyRow& row : kHotkeys) {
    if (withFixed && row.fixed && row.command == command) {
      keys.push_back(formatKeyCombo(KeyCombo{row.modifiers, row.key}));
    }
  }
  KeyBindingMap bindings = settings_.keyBindings();
  for (const KeyCombo& combo : bindings[command]) keys.push_back(formatKeyCombo(combo));
  return keys;
}

void KeyBindings::registerAll(windowHandle window) {
  std::vector<BoundKey> keys = boundKeys();
  std::erase_if(keys, [](const BoundKey& key) { return heldFor(key) != Held::kAlways; });
  std::vector<std::int32_t> registered;
  for (BoundKey& key : keys) {
    bool accepted = shell_.RegisterHotKey(window, key.id, registrationModifiers(key), key.combo.key);
    key.state = accepted ? RegistrationState::kRegistered : RegistrationState::kTaken;
    if (accepted) registered.push_back(key.id);
  }
  MutexLock lock(mutex_);
  recordAnswers(keys);
  registered_ = std::move(registered);
  stageRegistered_.clear();  // a change unregistered them: the stage's next sync registers the new ones
}

void KeyBindings::recordAnswers(const std::vector<BoundKey>& answered) {
  // A change while Windows was asked: the states belong to the keys asked about.
  for (BoundKey& key : keys_) {
    for (const BoundKey& answer : answered) {
      if (answer.id == key.id && answer.combo == key.combo) key.state = answer.state;
    }
  }
}

void KeyBindings::syncStageKeys(windowHandle window, bool opticalStageOn) {
  std::vector<std::int32_t> registered;
  std::vector<BoundKey> keys;
  {
    MutexLock lock(mutex_);
    // The list is taken out under the lock so that the calls to Windows below run without it. If
    // the stage already holds keys 4 and 5, they are put back and nothing is registered twice.
    registered = std::exchange(stageRegistered_, {});
    if (opticalStageOn && !registered.empty()) {
      stageRegistered_ = std::move(registered);
      return;  // already held
    }
    if (opticalStageOn) {
      for (const BoundKey& key : keys_)
        if (heldFor(key) == Held::kDuringOpticalStage) keys.push_back(key);
    }
  }
  for (std::int32_t id : registered) shell_.UnregisterHotKey(window, id);
  for (BoundKey& key : keys) {
    // Without MOD_NOREPEAT for the panning keys: a held arrow keeps panning.
    bool accepted = shell_.RegisterHotKey(window, key.id, registrationModifiers(key), key.combo.key);
    key.state = accepted ? RegistrationState::kRegistered : RegistrationState::kTaken;
    if (accepted) registered.push_back(key.id);
  }
  MutexLock lock(mutex_);
  recordAnswers(keys);
  // With the stage off, registered still lists what was just released; storing it would make the
  // next call with the stage on return early with no keys held.
  if (opticalStageOn) stageRegistered_ = std::move(registered);
}

void KeyBindings::unregisterAll(windowHandle window) {
  std::vector<std::int32_t> ids;
  {
    MutexLock lock(mutex_);
    // registered_ may still list identifiers whose binding a change has since dropped from keys_,
    // so both are gathered.
    ids = registered_;
    for (const BoundKey& key : keys_) ids.push_back(key.id);
  }
  // unique() removes only equal neighbours, so the sort comes first: 1, 2 registered and 2, 3
  // bound give 1, 2, 2, 3 and then 1, 2, 3.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  for (std::int32_t id : ids) shell_.UnregisterHotKey(window, id);
}

namespace {

constexpr const char* kNotSaved =
    "the keys could not be saved to hotkeys.json (is it read-only, or the disk full?): they are in force until "
    "Vistrel stops";

}  // namespace

// The new keys are in force before the save is tried and stay so when it fails; the result tells
// only of the save.
bool KeyBindings::apply(const KeyBindingMap& bindings) {
  {
    MutexLock lock(mutex_);
    keys_ = boundKeysFor(bindings);
  }
  return settings_.setKeyBindings(bindings);
}

// Outside the change lock: the window thread registers the newest bindings,
// whichever change asks.
void KeyBindings::registerChange() { front_.keyBindingsChanged(); }

bool KeyBindings::change(const std::function<std::optional<KeyBindingMap>(KeyBindingMap, std::string*)>& edit,
                         std::string* error) {
  {
    MutexLock lock(changeMutex_);
    std::optional<KeyBindingMap> changed = edit(settings_.keyBindings(), error);
    // Refused: the edit worked on a copy, so nothing is stored, saved or registered.
    if (!changed) return false;
    if (!apply(*changed)) *error = kNotSaved;
  }
  registerChange();
  return true;
}

bool KeyBindings::setCommandKeys(Command command, const std::vector<std::string>& keys, std::string* error) {
  return change(
      [&](KeyBindingMap map, std::string* problem) -> std::optional<KeyBindingMap> {
        std::vector<KeyCombo> combos;
        if (std::optional<std::string> why = checkCommandKeys(map, command, keys, &combos)) {
          *problem = *why;
          return std::nullopt;
        }
        map[command] = combos;
        return map;
      },
      error);
}

void KeyBindings::resetToDefaults(std::string* error) {
  change([](const KeyBindingMap&, std::string*) { return std::optional(defaultKeyBindings()); }, error);
}

void KeyBindings::leaveApplicationsAlone(std::string* error) {
  // The qualified name reaches the free function; unqualified, the member of the same name would
  // hide it.
  change([](const KeyBindingMap& map, std::string*) { return std::optional(vistrel::leaveApplicationsAlone(map)); },
         error);
}

}  // namespace vistrel
