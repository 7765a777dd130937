// The notification-area icon and its pop-up menu. Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "windows/platform/types.h"
#include "windows/platform/win_constants.h"

namespace vistrel {

inline constexpr std::uint32_t kTrayCallbackMessage = WM_USER + 42;  // 1066

struct TrayMenuItem {
  std::uint32_t flags;
  std::uintptr_t id;
  const char16_t* label;  // nullptr for separators
};

inline constexpr std::array<TrayMenuItem, 10> kTrayMenu = {{
    {MF_STRING, 1001, u"Open Vistrel Controls..."},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, 1002, u"Latch Zoom In / Out (F3 or Ctrl+~)"},
    {MF_STRING, 1003, u"Maximize Horizontal Width (Shift+F3 or Ctrl+Shift+~)"},
    {MF_STRING, 1005, u"Cycle Low-Vision Filter (Ctrl+Shift+I)"},
    {MF_STRING, 1006, u"Speak Under Cursor (Ctrl+Shift+S)"},
    {MF_STRING, 1004, u"Toggle Ulvo / Low-Vision Comfort Mode"},
    {MF_STRING, 1007, u"Restore Window / Exit Zoom (Esc)"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, 1008, u"Quit Vistrel"},
}};

inline constexpr const char16_t* kTrayTip = u"Vistrel - Instant Fullscreen & Accessibility Zoom";

// The icon's record for the hidden window and icon.
notifyIconData makeTrayIconData(windowHandle window, iconHandle icon);

// NIM_ADD with a record kept until deleteTrayIcon's NIM_DELETE.
void addTrayIcon(windowHandle window, iconHandle icon);
void deleteTrayIcon();

// Builds the menu, shows it at the cursor and destroys it when it closes;
// the chosen item arrives as WM_COMMAND.
void showTrayMenu(windowHandle owner);

// The tray callback: a left button up opens the control page, a right button
// up shows the menu, anything else does nothing.
void handleTrayCallback(windowHandle window, std::uintptr_t mouseMessage);

// Runs menu command id (1001 to 1008); any other identifier does nothing.
void runMenuCommand(std::uint16_t id);

}  // namespace vistrel
