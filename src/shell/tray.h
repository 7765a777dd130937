// The notification-area icon and its pop-up menu. Main thread only.
#pragma once

#include <cstdint>

#include "src/platform/types.h"
#include "src/platform/window_messages.h"

namespace vistrel {

inline constexpr const char16_t* kTrayTip = u"Vistrel - Instant Fullscreen & Accessibility Zoom";

// The icon's record for the hidden window and icon.
notifyIconData makeTrayIconData(windowHandle window, iconHandle icon);

// NIM_ADD with a record kept until deleteTrayIcon's NIM_DELETE.
void addTrayIcon(windowHandle window, iconHandle icon);
void deleteTrayIcon();

// Builds the menu from the command table's tray rows, shows it at the cursor
// and destroys it when it closes; the chosen item arrives as WM_COMMAND.
void showTrayMenu(windowHandle owner);

// The tray callback: a left button up opens the control page, a right button
// up shows the menu, anything else does nothing.
void handleTrayCallback(windowHandle window, std::uintptr_t mouseMessage);

}  // namespace vistrel
