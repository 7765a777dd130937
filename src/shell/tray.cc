#include "src/shell/tray.h"

#include "src/commands/command_table.h"
#include "src/commands/key_bindings.h"
#include "src/control/browser.h"
#include "src/platform/platform.h"

namespace vistrel {
namespace {

notifyIconData g_trayIcon;  // window thread only; lives from NIM_ADD to NIM_DELETE
bool g_trayIconAdded = false;

}  // namespace

notifyIconData makeTrayIconData(windowHandle window, iconHandle icon) {
  notifyIconData data;
  data.CbSize = sizeof(notifyIconData);
  data.HWnd = window;
  data.UID = 1;
  data.UFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.UCallbackMessage = kTrayCallbackMessage;
  data.HIcon = icon;
  // Copied up to the field's size, terminating zero included.
  std::u16string tip = escapedTrayTip(kTrayTip);
  std::size_t i = 0;
  for (; i < tip.size() && i + 1 < std::size(data.SzTip); ++i) data.SzTip[i] = tip[i];
  data.SzTip[i] = 0;
  return data;
}

void addTrayIcon(windowHandle window, iconHandle icon) {
  g_trayIcon = makeTrayIconData(window, icon);
  g_trayIconAdded = true;
  platform().Shell_NotifyIconW(NIM_ADD, g_trayIcon);
}

void deleteTrayIcon() {
  platform().Shell_NotifyIconW(NIM_DELETE, g_trayIcon);
  g_trayIconAdded = false;
}

void restoreTrayIcon() {
  if (g_trayIconAdded) platform().Shell_NotifyIconW(NIM_ADD, g_trayIcon);
}

std::u16string trayItemLabel(const TrayMenuRow& row) {
  std::u16string label = row.label;
  if (!row.command || hasDefaultKeys(*row.command)) return label;
  std::size_t keysStart = label.find(u" (");
  if (keysStart != std::u16string::npos) label.resize(keysStart);
  std::vector<std::string> keys = keysOf(*row.command);
  if (*row.command == Command::kRestore) keys.insert(keys.begin(), "Esc");
  for (std::size_t i = 0; i < keys.size(); ++i) {
    label += i == 0 ? u" (" : u" or ";
    for (char c : keys[i]) label += static_cast<char16_t>(static_cast<unsigned char>(c));  // key names are ASCII
  }
  if (!keys.empty()) label += u")";
  return label;
}

std::u16string escapedTrayTip(std::u16string_view tip) {
  std::u16string escaped;
  for (char16_t c : tip) {
    if (c == u'&') {
      escaped += u"&&&";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

void showTrayMenu(windowHandle owner) {
  Platform& os = platform();
  menuHandle menu = os.CreatePopupMenu();
  if (menu == 0) return;
  for (const TrayMenuRow& row : kTrayMenu) {
    std::u16string label = row.label ? trayItemLabel(row) : u"";
    os.AppendMenuW(menu, row.flags, row.id, row.label ? label.c_str() : nullptr);
  }
  point cursor;
  os.GetCursorPos(&cursor);
  // The menu only closes on a click elsewhere when its owner is in front.
  os.SetForegroundWindow(owner);
  os.TrackPopupMenu(menu, TPM_RIGHTALIGN | TPM_BOTTOMALIGN, cursor.X, cursor.Y, owner);
  // Without a message to the owner after the menu closes, the next right
  // click's menu can fail to appear or to close (a long-standing quirk of
  // notification-area menus); WM_NULL does nothing else.
  os.PostMessageW(owner, WM_NULL, 0, 0);
  os.DestroyMenu(menu);
}

void handleTrayCallback(windowHandle window, std::uintptr_t mouseMessage) {
  // The icon keeps the classic version (UVersion 0): lParam is the mouse message itself.
  if (mouseMessage == WM_LBUTTONUP) {
    openBrowserUI();
  } else if (mouseMessage == WM_RBUTTONUP) {
    showTrayMenu(window);
  }
}

}  // namespace vistrel
