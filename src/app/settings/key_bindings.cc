/*
 * Keeps the keys in force, with their names on the current keyboard layout, and owns their
 * registrations with Windows. A registration lives as long as its ScopedHotkey, so registerAll(),
 * syncStageKeys() and unregisterAll() move the owners out under mutex_ and let them go once it is
 * released. Changes pass through change(): the edit and the save run under changeMutex_, apply()
 * replaces keys_, and the front is then told so that the window's thread can register the new
 * keys.
 */
#include "src/app/settings/key_bindings.h"

#include <algorithm>
#include <utility>

#include "src/base/win_constants.h"
#include "src/core/command_table.h"
#include "src/core/key_rules.h"

namespace vistrel {

void KeyBindings::load() {
  // Naming asks the shell about the layout, so it is done before mutex_ is taken.
  std::vector<BoundKey> keys = namedForLayout(boundKeysFor(settings_.keyBindings()));
  MutexLock lock(mutex_);
  keys_ = std::move(keys);
}

std::string KeyBindings::shownName(const KeyCombo& combo) {
  return isLayoutKey(combo.key) ? shownKeyCombo(combo, shell_.keyName(combo.key)) : formatKeyCombo(combo);
}

std::vector<BoundKey> KeyBindings::namedForLayout(std::vector<BoundKey> keys) {
  for (BoundKey& key : keys) {
    std::string shown = shownName(key.combo);
    // shown is set only where the layout's name differs from the readable form; otherwise it is
    // left as it came.
    if (shown != formatKeyCombo(key.combo)) key.shown = std::move(shown);
  }
  return keys;
}

std::vector<BoundKey> KeyBindings::boundKeys() {
  MutexLock lock(mutex_);
  return keys_;
}

std::optional<Command> KeyBindings::commandForHotkey(std::uintptr_t id) {
  MutexLock lock(mutex_);
  for (const BoundKey& key : keys_) {
    if (static_cast<std::uintptr_t>(key.id) == id) return key.command;
  }
  return std::nullopt;
}

std::vector<std::string> KeyBindings::keysOf(Command command, bool withFixed) {
  std::vector<std::string> keys;
  for (const HotkeyRow& row : kHotkeys) {
    if (withFixed && row.fixed && row.command == command) {
      keys.push_back(shownName(KeyCombo{row.modifiers, row.key}));
    }
  }
  KeyBindingMap bindings = settings_.keyBindings();
  for (const KeyCombo& combo : bindings[command]) keys.push_back(shownName(combo));
  return keys;
}

// The answers go into the caller's keys and the owners into the result, which can be shorter: of
// three keys with the second refused, all three get a state and two owners come back.
std::vector<ScopedHotkey> KeyBindings::registerEach(windowHandle window, std::vector<BoundKey>& keys) {
  std::vector<ScopedHotkey> registered;
  for (BoundKey& key : keys) {
    // Without MOD_NOREPEAT for the panning keys: a held arrow keeps panning.
    bool accepted = shell_.RegisterHotKey(window, key.id, registrationModifiers(key), key.combo.key);
    key.state = accepted ? RegistrationState::kRegistered : RegistrationState::kTaken;
    if (accepted) registered.emplace_back(shell_, window, key.id);
  }
  return registered;
}

void KeyBindings::registerAll(windowHandle window) {
  std::vector<BoundKey> keys = boundKeys();
  std::erase_if(keys, [](const BoundKey& key) { return heldFor(key) != Held::kAlways; });
  std::vector<ScopedHotkey> before;
  {
    // What this held before goes first, so no identifier registered again
    // below is unregistered as its old owner goes.
    MutexLock lock(mutex_);
    before = std::exchange(registered_, {});
  }
  // Cleared after the lock's block has ended, so Windows is not called with mutex_ held.
  before.clear();
  std::vector<ScopedHotkey> registered = registerEach(window, keys);
  MutexLock lock(mutex_);
  recordAnswers(keys);
  registered_ = std::move(registered);
}

void KeyBindings::recordAnswers(const std::vector<BoundKey>& answered) {
  // A change while Windows was asked: the states belong to the keys asked about.
  for (BoundKey& key : keys_) {
    for (const BoundKey& answer : answered) {
      // If identifier 3 was asked for as Ctrl+A but means Ctrl+B by now, the answer is dropped and
      // the key keeps the state it has.
      if (answer.id == key.id && answer.combo == key.combo) key.state = answer.state;
    }
  }
}

void KeyBindings::syncStageKeys(windowHandle window, bool opticalStageOn) {
  std::vector<ScopedHotkey> held;
  std::vector<BoundKey> keys;
  {
    MutexLock lock(mutex_);
    // An empty list counts as not held, so when every stage key was refused the next call tries
    // them again.
    if (opticalStageOn && !stageRegistered_.empty()) return;  // already held
    held = std::exchange(stageRegistered_, {});
    if (opticalStageOn) {
      for (const BoundKey& key : keys_)
        if (heldFor(key) == Held::kDuringOpticalStage) keys.push_back(key);
    }
  }
  held.clear();  // unregistered here, on the window's thread, outside the lock
  std::vector<ScopedHotkey> registered = registerEach(window, keys);
  MutexLock lock(mutex_);
  recordAnswers(keys);
  stageRegistered_ = std::move(registered);
}

void KeyBindings::unregisterAll(windowHandle window) {
  // Every identifier in use, ascending, registered or not: one a change
  // left registered outside what is held here goes too.
  std::map<std::int32_t, ScopedHotkey> byId;
  {
    MutexLock lock(mutex_);
    for (std::vector<ScopedHotkey>* held : {&registered_, &stageRegistered_}) {
      for (ScopedHotkey& hotkey : *held) byId.emplace(hotkey.id(), std::move(hotkey));
      held->clear();
    }
    // try_emplace leaves an owner moved in above alone and makes one for each other key, so that
    // reset() unregisters those too: with 1 and 2 held and 2 and 3 bound, only 3 is made here.
    for (const BoundKey& key : keys_) byId.try_emplace(key.id, shell_, window, key.id);
  }
  for (auto& [id, hotkey] : byId) hotkey.reset();
}

namespace {

constexpr const char* kNotSaved =
    "the keys could not be saved to hotkeys.json (is it read-only, or the disk full?): they are in force until "
    "Vistrel stops";

}  // namespace

bool KeyBindings::apply(KeyBindingMap bindings) {
  // Saved first: a hand edit of the file the save takes is in force too.
  bool saved = settings_.setKeyBindings(&bindings);
  // The save may have merged a hand edit into bindings through the pointer, so the keys are built
  // only now; they take effect even when saved is false.
  std::vector<BoundKey> keys = namedForLayout(boundKeysFor(bindings));
  MutexLock lock(mutex_);
  keys_ = std::move(keys);
  return saved;
}

// Outside the change lock: the window thread registers the newest bindings,
// whichever change asks.
void KeyBindings::registerChange() { front_.keyBindingsChanged(); }

bool KeyBindings::change(const std::function<std::optional<KeyBindingMap>(KeyBindingMap, std::string*)>& edit,
                         std::string* error) {
  {
    MutexLock lock(changeMutex_);
    std::optional<KeyBindingMap> changed = edit(settings_.keyBindings(), error);
    if (!changed) return false;
    // A failed save only fills *error: the change stands, is registered and returns true.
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
  // This edit never refuses, so *error is written only when the save fails.
  change([](const KeyBindingMap&, std::string*) { return std::optional(defaultKeyBindings()); }, error);
}

void KeyBindings::leaveApplicationsAlone(std::string* error) {
  change([](const KeyBindingMap& map, std::string*) { return std::optional(vistrel::leaveApplicationsAlone(map)); },
         error);
}

}  // namespace vistrel
