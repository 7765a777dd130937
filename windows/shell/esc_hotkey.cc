/*
 * Keeps the Esc hotkey registered just while an optical stage is on. A request is posted to the
 * hidden window, whose wndProc runs the sync on its own thread, because Windows ties a hotkey to
 * the thread that registers it. With no window yet, the request is dropped.
 */
#include "windows/shell/esc_hotkey.h"

#include <atomic>
#include <mutex>

#include "windows/platform/platform.h"
#include "windows/stage/stage_state.h"

namespace vistrel {
namespace {

std::atomic<bool> g_escRegistered{false};  // touched on the window thread

}  // namespace

void requestEscHotkeySync() {
  if (windowHandle window = g_stage.hiddenWindow.load()) {
    platform().PostMessageW(window, kSyncEscHotkeyMessage, 0, 0);
  }
}

void syncEscHotkey(windowHandle window) {
  bool opticalStageOn;
  {
    std::lock_guard lock(g_stage.mutex);
    opticalStageOn = g_stage.magActive;
  }
  bool registered = g_escRegistered.load();
  if (opticalStageOn && !registered) {
    // A failed registration stores false, so the next sync tries again.
    g_escRegistered = platform().RegisterHotKey(window, kEscHotkeyId, MOD_NOREPEAT, VK_ESCAPE);
  } else if (!opticalStageOn && registered) {
    platform().UnregisterHotKey(window, kEscHotkeyId);
    g_escRegistered = false;
  }
}

void resetEscHotkeyForTesting() { g_escRegistered = false; }

}  // namespace vistrel
