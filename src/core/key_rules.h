// Which key combinations may be hotkeys, which are shortcuts applications
// commonly use, and a set of keys that leaves applications alone. A hotkey
// is taken from every program while it is registered, so a combination
// people type (a letter, Enter, Tab) or one that AltGr produces would break
// typing everywhere. Pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "src/core/key_bindings_codec.h"
#include "src/core/key_combo.h"

namespace vistrel {

// Why the combination cannot be a hotkey, or nothing. A hotkey needs Ctrl,
// Alt or Win, except F1-F24 (F12 aside) and Pause, which may stand alone or
// with Shift. Refused besides: Ctrl+Alt with a letter, digit or punctuation
// key (what AltGr types on many keyboards), combinations Windows keeps for
// itself (Ctrl+Alt+Delete, Win+L, Alt+Tab and the like), and F12, which
// RegisterHotKey keeps for debuggers.
std::optional<std::string> hotkeyRefusal(const KeyCombo& combo);

// What applications commonly use the combination for ("zoom in (browsers,
// Office)"), or nothing.
std::optional<std::string_view> commonShortcutUse(const KeyCombo& combo);

// The bindings with each command that holds a common application shortcut
// rebound: it loses those shortcuts and gets its key of the set that leaves
// applications alone (Ctrl+Alt with a function key: no application
// shortcut, nothing AltGr types, nothing Windows keeps); its other keys
// stay. A key of the set that another command already holds is not given
// twice.
KeyBindingMap leaveApplicationsAlone(const KeyBindingMap& bindings);

}  // namespace vistrel
