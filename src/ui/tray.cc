#include "src/ui/tray.h"

namespace vistrel {

notifyIconData makeTrayIconData(windowHandle window, iconHandle icon) {
  notifyIconData data;
  data.CbSize = sizeof(notifyIconData);
  data.HWnd = window;
  data.UID = 1;
  data.UFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.UCallbackMessage = kTrayCallbackMessage;
  data.HIcon = icon;
  // The tip's own text (szTip: "the text for a standard tooltip"), copied
  // up to the field's size, terminating zero included.
  std::u16string_view tip = kTrayTip;
  std::size_t i = 0;
  for (; i < tip.size() && i + 1 < std::size(data.SzTip); ++i) data.SzTip[i] = tip[i];
  data.SzTip[i] = 0;
  return data;
}

void Tray::add(windowHandle window, iconHandle icon) {
  icon_ = makeTrayIconData(window, icon);
  added_ = true;
  shell_.Shell_NotifyIconW(NIM_ADD, icon_);
}

void Tray::remove() {
  shell_.Shell_NotifyIconW(NIM_DELETE, icon_);
  added_ = false;
}

void Tray::restore() {
  if (added_) shell_.Shell_NotifyIconW(NIM_ADD, icon_);
}

std::u16string Tray::itemLabel(const TrayMenuRow& row) {
  // The command's name as the page and its Keys card give it, then the keys
  // bound now, spelt as they are there.
  std::u16string label = row.label;
  if (!row.command) return label;
  std::vector<std::string> keys = keys_.keysOf(*row.command);
  if (*row.command == Command::kRestore) keys.insert(keys.begin(), "Esc");
  for (std::size_t i = 0; i < keys.size(); ++i) {
    label += i == 0 ? u" (" : u" or ";
    for (char c : keys[i]) label += static_cast<char16_t>(static_cast<unsigned char>(c));  // key names are ASCII
  }
  if (!keys.empty()) label += u")";
  return label;
}

void Tray::showMenu(windowHandle owner) {
  Shell& os = shell_;
  menuHandle menu = os.CreatePopupMenu();
  if (menu == 0) return;
  for (const TrayMenuRow& row : kTrayMenu) {
    std::u16string label = row.label ? itemLabel(row) : u"";
    os.AppendMenuW(menu, row.flags, row.id, row.label ? label.c_str() : nullptr);
  }
  point cursor;
  desktop_.GetCursorPos(&cursor);
  // The menu only closes on a click elsewhere when its owner is in front.
  desktop_.SetForegroundWindow(owner);
  os.TrackPopupMenu(menu, TPM_RIGHTALIGN | TPM_BOTTOMALIGN, cursor.X, cursor.Y, owner);
  // Without a message to the owner after the menu closes, the next right
  // click's menu can fail to appear or to close (a long-standing quirk of
  // notification-area menus); WM_NULL does nothing else.
  os.PostMessageW(owner, WM_NULL, 0, 0);
  os.DestroyMenu(menu);
}

}  // namespace vistrel
