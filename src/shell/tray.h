// The notification-area icon and its pop-up menu. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "src/commands/command_table.h"
#include "src/platform/types.h"
#include "src/platform/window_messages.h"

namespace vistrel {

inline constexpr const char16_t* kTrayTip = u"Vistrel - Instant Fullscreen & Accessibility Zoom";

// The icon's record for the hidden window and icon.
notifyIconData makeTrayIconData(windowHandle window, iconHandle icon);

// NIM_ADD with a record kept until deleteTrayIcon's NIM_DELETE.
void addTrayIcon(windowHandle window, iconHandle icon);
void deleteTrayIcon();
// NIM_ADD again with the kept record, after Explorer restarted; nothing if
// no icon was added.
void restoreTrayIcon();

// The tip as the shell takes it: a tooltip without TTS_NOPREFIX strips a
// lone ampersand on Windows and Wine underlines the character after it, so
// each ampersand is passed as "&&&", which both show as one.
std::u16string escapedTrayTip(std::u16string_view tip);

// Builds the menu from the command table's tray rows, shows it at the cursor
// and destroys it when it closes; the chosen item arrives as WM_COMMAND.
void showTrayMenu(windowHandle owner);

// The item's label: with its command's default keys, the table's label as
// it always was; otherwise its text before " (" followed by the current
// keys, " or " between them (Esc first for restore, whose Esc stays).
std::u16string trayItemLabel(const TrayMenuRow& row);

// The tray callback: a left button up opens the control page, a right button
// up shows the menu, anything else does nothing.
void handleTrayCallback(windowHandle window, std::uintptr_t mouseMessage);

}  // namespace vistrel
