// Esc as the restore hotkey (identifier 9), held only while an optical stage
// is on. A hotkey is taken from every other program while it is registered,
// and studio software needs its Esc; in the magnified view Esc is what the
// tray menu's "Exit Zoom (Esc)" promises. Window thread only:
// RegisterHotKey must be called on the window's own thread.
#pragma once

#include "src/base/win_types.h"
#include "src/os/shell.h"

namespace vistrel {

class EscHotkey {
 public:
  explicit EscHotkey(Shell& shell) : shell_(shell) {}

  // Registers Esc while an optical stage is on, unregisters it otherwise.
  void sync(windowHandle window, bool opticalStageOn);
  // Every hotkey was just unregistered (a change of the key bindings): the
  // next sync registers Esc again if the stage is on.
  void forget() { registered_ = false; }

 private:
  Shell& shell_;
  bool registered_ = false;
};

}  // namespace vistrel
