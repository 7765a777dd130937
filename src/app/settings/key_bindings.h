// The keys bound now and what Windows answered to each: the bindings come
// from the settings store (hotkeys.json, src/core/key_bindings_codec.h), and
// the window thread registers them with Windows. A refusal means another
// program holds the combination; that is kept and shown, never lost.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "src/app/front.h"
#include "src/app/settings/settings_store.h"
#include "src/base/mutex.h"
#include "src/core/key_bindings_codec.h"
#include "src/os/scoped.h"
#include "src/os/shell.h"

namespace vistrel {

class KeyBindings {
 public:
  KeyBindings(SettingsStore& settings, Shell& shell, Front& front)
      : settings_(settings), shell_(shell), front_(front) {}

  // Start-up, after the store is loaded: the bindings, none registered yet.
  void load() EXCLUDES(mutex_);

  // The current bindings in registration order.
  std::vector<BoundKey> boundKeys() EXCLUDES(mutex_);
  // The command a hotkey identifier (WM_HOTKEY's wParam) is bound to now,
  // Esc's included; nothing for anything else (the system's own hotkey
  // identifiers included).
  std::optional<Command> commandForHotkey(std::uintptr_t id) EXCLUDES(mutex_);
  // The command's keys as the keyboard in use shows them (the readable
  // form, but for a key the layout names otherwise); withFixed, its fixed
  // ones (Esc) first.
  std::vector<std::string> keysOf(Command command, bool withFixed = false);

  // Window thread: registers every binding held always, recording what
  // Windows answered / unregisters every identifier in use, ascending.
  void registerAll(windowHandle window) EXCLUDES(mutex_);
  void unregisterAll(windowHandle window) EXCLUDES(mutex_);
  // Window thread: registers the bindings held during an optical stage (Esc
  // and the panning keys) while one is on, and unregisters them otherwise.
  void syncStageKeys(windowHandle window, bool opticalStageOn) EXCLUDES(mutex_);

  // Any thread. Sets one command's keys (readable form), puts every command
  // back to its defaults, or rebinds the commands that hold common
  // application shortcuts (leaveApplicationsAlone); saves hotkeys.json and
  // has the window thread register the new bindings, waiting for it at most
  // a few seconds. Changes from many threads at once are applied one after
  // another, each on the bindings the one before left, so none is lost. A
  // problem (an unreadable combination, one no hotkey may be, one already
  // bound to another command) changes nothing and is described in *error;
  // a save that fails leaves the change in force until the program ends
  // and is described in *error too (the result is then true).
  bool setCommandKeys(Command command, const std::vector<std::string>& keys, std::string* error) EXCLUDES(changeMutex_);
  void resetToDefaults(std::string* error) EXCLUDES(changeMutex_);
  void leaveApplicationsAlone(std::string* error) EXCLUDES(changeMutex_);

  // GET /api/hotkeys.
  std::string replyBody() { return encodeHotkeysReply(boundKeys()); }

 private:
  // Stores and saves the bindings (under changeMutex_), then has them
  // registered; false when the save failed.
  bool apply(KeyBindingMap bindings) REQUIRES(changeMutex_) EXCLUDES(mutex_);
  // One change: edit the bindings in force (nothing: refused, *error says
  // why), store and save them under changeMutex_, then register them.
  bool change(const std::function<std::optional<KeyBindingMap>(KeyBindingMap, std::string*)>& edit, std::string* error)
      EXCLUDES(changeMutex_);
  void registerChange();
  // The combination as the keyboard in use shows it (shownKeyCombo).
  std::string shownName(const KeyCombo& combo);
  // The keys, each with its shown name where the layout names it otherwise.
  std::vector<BoundKey> namedForLayout(std::vector<BoundKey> keys);
  void recordAnswers(const std::vector<BoundKey>& answered) REQUIRES(mutex_);
  // Window thread: registers each key, recording Windows' answer in it;
  // the owners of those accepted.
  std::vector<ScopedHotkey> registerEach(windowHandle window, std::vector<BoundKey>& keys) EXCLUDES(mutex_);

  SettingsStore& settings_;
  Shell& shell_;
  Front& front_;
  // Held across one change's read, check, store and save (a file write; no
  // other program is waited for under it). Taken before mutex_.
  Mutex changeMutex_ ACQUIRED_BEFORE(mutex_);
  Mutex mutex_;
  std::vector<BoundKey> keys_ GUARDED_BY(mutex_) = boundKeysFor(defaultKeyBindings());
  // The bindings held always, registered now.
  std::vector<ScopedHotkey> registered_ GUARDED_BY(mutex_);
  // The bindings held during an optical stage, registered now.
  std::vector<ScopedHotkey> stageRegistered_ GUARDED_BY(mutex_);
};

}  // namespace vistrel
