// Esc as the restore hotkey (identifier 9), held only while an optical stage
// is on. A hotkey is taken from every other program while it is registered,
// and studio software needs its Esc; in the magnified view Esc is what the
// tray menu's "Exit Zoom (Esc)" promises.
#pragma once

#include "src/platform/types.h"
#include "src/stage/stage_state.h"

namespace vistrel {

// Any thread: asks the window thread to bring the Esc hotkey in line with the
// stage. RegisterHotKey must be called on the window's own thread.
void requestEscHotkeySync();

// Window thread: registers Esc while an optical stage is on, unregisters it
// otherwise.
void syncEscHotkey(windowHandle window) EXCLUDES(g_stage.mutex);

// Forgets whether Esc is registered. Tests only.
void resetEscHotkeyForTesting();

}  // namespace vistrel
