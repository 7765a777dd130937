// The hidden top-level window: the target of the global hotkeys, the tray
// icon's messages, the tray menu's commands and the program's own messages.
// Everything here runs on the main thread, which creates the window.
#pragma once

#include <cstdint>

#include "src/platform/types.h"

namespace vistrel {

// The hidden window's class; a second start of the program finds the first
// one's window by it.
inline constexpr const char16_t* kHiddenWindowClass = u"VistrelHiddenWindow";
// The program's icon in its resources (resources/vistrel.rc).
inline constexpr std::uintptr_t kProgramIconId = 1;

struct HiddenWindow {
  windowHandle window = 0;
  iconHandle icon = 0;  // the program's own icon, shared with the tray icon
};

// Registers the class, creates the window, publishes its handle in
// g_stage.hiddenWindow and makes the calling thread the window thread
// (window_thread.h).
HiddenWindow createHiddenWindow();

// Registers the current key bindings (key_bindings.h): with the defaults,
// the hotkey table's rows in table order.
void registerHotkeys(windowHandle window);
// Unregisters every identifier in use, and Esc's, in ascending order,
// registered or not.
void unregisterHotkeys(windowHandle window);

// Dispatches messages until WM_QUIT or an error.
void runMessageLoop();

std::uintptr_t wndProc(windowHandle window, std::uint32_t message, std::uintptr_t wParam, std::uintptr_t lParam);

}  // namespace vistrel
