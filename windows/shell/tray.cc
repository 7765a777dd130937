#include "windows/shell/tray.h"

#include <mutex>

#include "windows/control/browser.h"
#include "windows/platform/platform.h"
#include "windows/speech/speech.h"
#include "windows/stage/stage_state.h"
#include "windows/stage/toggle.h"
#include "windows/vision/filters.h"
#include "windows/vision/profiles.h"

namespace vistrel {
namespace {

notifyIconData g_trayIcon;  // main thread only; lives from NIM_ADD to NIM_DELETE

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
  std::size_t i = 0;
  for (; kTrayTip[i] != 0 && i + 1 < std::size(data.SzTip); ++i) data.SzTip[i] = kTrayTip[i];
  data.SzTip[i] = 0;
  return data;
}

void addTrayIcon(windowHandle window, iconHandle icon) {
  g_trayIcon = makeTrayIconData(window, icon);
  platform().Shell_NotifyIconW(NIM_ADD, g_trayIcon);
}

void deleteTrayIcon() { platform().Shell_NotifyIconW(NIM_DELETE, g_trayIcon); }

void showTrayMenu(windowHandle owner) {
  Platform& os = platform();
  menuHandle menu = os.CreatePopupMenu();
  if (menu == 0) return;
  for (const TrayMenuItem& item : kTrayMenu) os.AppendMenuW(menu, item.flags, item.id, item.label);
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

void runMenuCommand(std::uint16_t id) {
  switch (id) {
    case 1001: openBrowserUI(); break;
    case 1002: toggleStage("fitScreen"); break;
    case 1003: toggleStage("fitHorizontalWidth"); break;
    case 1004: {
      bool on;
      {
        std::lock_guard lock(g_stage.mutex);
        on = g_stage.config.LowVisionProfile;
      }
      enableLowVisionProfile(!on);
      break;
    }
    case 1005: cycleFilter(); break;
    case 1006: speakUnderCursor(); break;
    case 1007: restoreStage(); break;
    case 1008:
      restoreStage();
      platform().PostQuitMessage(0);
      break;
    default: break;
  }
}

}  // namespace vistrel
