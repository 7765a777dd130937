/*
 * Creates the hidden window and turns what reaches it into commands. Once the window exists and
 * the hotkeys are registered on it, the message loop hands each message to wndProc, which passes
 * hotkeys, menu choices, tray clicks and the program's own messages to their handlers. Destroying
 * the window posts the quit message that ends the loop.
 */
#include "windows/shell/hidden_window.h"

#include "windows/platform/magnifier.h"
#include "windows/platform/platform.h"
#include "windows/shell/esc_hotkey.h"
#include "windows/shell/tray.h"
#include "windows/speech/speech.h"
#include "windows/stage/stage_state.h"
#include "windows/stage/toggle.h"
#include "windows/stage/zoom.h"
#include "windows/vision/filters.h"

namespace vistrel {
namespace {

const char16_t kClassName[] = u"VistrelHiddenWindow";

}  // namespace

HiddenWindow createHiddenWindow() {
  Platform& os = platform();
  HiddenWindow hidden;
  hidden.icon = os.LoadIconW(0, IDI_APPLICATION);
  wndClassEx windowClass;
  windowClass.CbSize = sizeof(wndClassEx);
  windowClass.LpfnWndProc = &wndProc;
  windowClass.HIcon = hidden.icon;
  windowClass.LpszClassName = kClassName;
  os.RegisterClassExW(windowClass);
  hidden.window = os.CreateWindowExW(0, kClassName, kClassName, WS_OVERLAPPED, 0, 0, 0, 0, 0);
  // Other threads post to the window through this handle; until it is stored they read 0, and
  // requestEscHotkeySync does nothing.
  g_stage.hiddenWindow.store(hidden.window);
  return hidden;
}

void registerHotkeys(windowHandle window) {
  for (const HotkeyBinding& binding : kHotkeys) {
    platform().RegisterHotKey(window, binding.id, binding.modifiers, binding.key);
  }
}

void unregisterHotkeys(windowHandle window) {
  // Counts through the identifiers instead of walking kHotkeys, because 9 (Esc) is missing from
  // that table but may be registered.
  for (std::int32_t id = 1; id <= 11; ++id) platform().UnregisterHotKey(window, id);
}

void runHotkeyCommand(std::uintptr_t id) {
  switch (id) {
    case 1:
    case 2:
    case 10: toggleStage("fitScreen"); break;
    case 3:
    case 11: toggleStage("fitHorizontalWidth"); break;
    case 4: adjustZoom(false, 0.5); break;
    case 5: adjustZoom(false, -0.5); break;
    case 6: adjustZoom(true, 0); break;
    case 7: cycleFilter(); break;
    case 8: speakUnderCursor(); break;
    case 9: restoreStage(); break;
    default: break;  // 0, 12 and up, and the system's negative identifiers
  }
}

void runMessageLoop() {
  Platform& os = platform();
  msg message;
  for (;;) {
    std::int32_t result = os.GetMessageW(&message, 0, 0, 0);
    // GetMessageW returns 0 for WM_QUIT and -1 for an error, so a test for zero alone would keep
    // looping on a failing call.
    if (result <= 0) break;  // WM_QUIT, or an error
    os.TranslateMessage(message);
    os.DispatchMessageW(message);
  }
}

std::uintptr_t wndProc(windowHandle window, std::uint32_t message, std::uintptr_t wParam, std::uintptr_t lParam) {
  switch (message) {
    case WM_DESTROY: platform().PostQuitMessage(0); return 0;
    case WM_HOTKEY: runHotkeyCommand(wParam); return 0;
    // The low word holds the menu identifier: a wParam of 0x03EA gives 1002, which runMenuCommand
    // turns into a fitScreen toggle.
    case WM_COMMAND: runMenuCommand(static_cast<std::uint16_t>(wParam & 0xFFFF)); return 0;
    case kTrayCallbackMessage: handleTrayCallback(window, lParam); return 0;
    case kMagnifierDrainMessage: magnifierDrain(); return 0;
    case kSyncEscHotkeyMessage: syncEscHotkey(window); return 0;
    default: return platform().DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace vistrel
