// The hidden top-level window: the target of the global hotkeys, the tray
// icon's messages, the tray menu's commands and the program's own messages.
// Everything here runs on the main thread, which creates the window.
#pragma once

#include <array>
#include <cstdint>

#include "windows/platform/types.h"
#include "windows/platform/win_constants.h"

namespace vistrel {

struct HotkeyBinding {
  std::int32_t id;
  std::uint32_t modifiers;
  std::uint32_t key;
};

// Registration order. Identifier 9 (restore) is Esc, registered only while an
// optical stage is on (esc_hotkey.h).
inline constexpr std::array<HotkeyBinding, 10> kHotkeys = {{
    {1, MOD_CONTROL | MOD_NOREPEAT, VK_OEM_3},
    {2, MOD_ALT | MOD_NOREPEAT, VK_OEM_3},
    {3, MOD_CONTROL | MOD_SHIFT | MOD_NOREPEAT, VK_OEM_3},
    {10, MOD_NOREPEAT, VK_F3},
    {11, MOD_SHIFT | MOD_NOREPEAT, VK_F3},
    {4, MOD_CONTROL | MOD_NOREPEAT, VK_OEM_PLUS},
    {5, MOD_CONTROL | MOD_NOREPEAT, VK_OEM_MINUS},
    {6, MOD_CONTROL | MOD_NOREPEAT, 0x30},
    {7, MOD_CONTROL | MOD_SHIFT | MOD_NOREPEAT, 0x49},
    {8, MOD_CONTROL | MOD_SHIFT | MOD_NOREPEAT, 0x53},
}};

struct HiddenWindow {
  windowHandle window = 0;
  iconHandle icon = 0;  // the stock application icon, shared with the tray icon
};

// Registers the class, creates the window and publishes its handle in
// g_stage.hiddenWindow.
HiddenWindow createHiddenWindow();

void registerHotkeys(windowHandle window);
// Unregisters identifiers 1 to 11, registered or not.
void unregisterHotkeys(windowHandle window);

// Runs hotkey identifier id's command; identifiers outside 1 to 11 do nothing.
void runHotkeyCommand(std::uintptr_t id);

// Dispatches messages until WM_QUIT or an error.
void runMessageLoop();

std::uintptr_t wndProc(windowHandle window, std::uint32_t message, std::uintptr_t wParam, std::uintptr_t lParam);

}  // namespace vistrel
