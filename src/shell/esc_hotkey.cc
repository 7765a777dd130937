/*
 * Keeps the Esc registration in step with g_stage.magActive: requests queue a sync on the window
 * thread, which reads the flag when it runs, so late or repeated requests settle on the current
 * state.
 */
#include "src/shell/esc_hotkey.h"

#include <atomic>

#include "src/commands/command_table.h"
#include "src/platform/platform.h"
#include "src/platform/window_thread.h"
#include "src/stage/stage_state.h"

namespace vistrel {
namespace {

std::atomic<bool> g_escRegistered{false};  // touched on the window thread

}  // namespace

void requestEscHotkeySync() {
  // Before the window exists the handle is 0 and the request is dropped.
  if (windowHandle window = g_stage.hiddenWindow.load()) {
    runOnWindowThread([window] { syncEscHotkey(window); });
  }
}

void syncEscHotkey(windowHandle window) {
  bool opticalStageOn;
  {
    MutexLock lock(g_stage.mutex);
    opticalStageOn = g_stage.magActive;
  }
  bool registered = g_escRegistered.load();
  if (opticalStageOn && !registered) {
    // A refused registration leaves the flag false, so the next sync tries again.
    g_escRegistered = platform().RegisterHotKey(window, kEscHotkey.id, kEscHotkey.modifiers, kEscHotkey.key);
  } else if (!opticalStageOn && registered) {
    platform().UnregisterHotKey(window, kEscHotkeyId);
    g_escRegistered = false;
  }
}

void resetEscHotkeyForTesting() { g_escRegistered = false; }

}  // namespace vistrel
