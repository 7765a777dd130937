#include "src/ui/tray.h"

#include <future>
#include <memory>
#include <thread>

namespace vistrel {
namespace {

// Labels and key names are ASCII.
std::u16string asciiToUtf16(std::string_view text) {
  std::u16string wide;
  for (char c : text) wide += static_cast<char16_t>(static_cast<unsigned char>(c));
  return wide;
}

}  // namespace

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
  // The notification area's owner (Explorer) answers NIM_DELETE; a busy or
  // hung one, or none answering (Wine's takes 2 s), would hold up Quit. It
  // is asked on a thread of its own, left behind after kRemoveWait: the
  // icon goes with the process all the same (a stale one vanishes when the
  // pointer passes over it). The thread touches nothing of this object's.
  auto answered = std::make_shared<std::promise<void>>();
  std::future<void> done = answered->get_future();
  std::thread([&shell = shell_, icon = icon_, answered] {
    shell.Shell_NotifyIconW(NIM_DELETE, icon);
    answered->set_value();
  }).detach();
  done.wait_for(kRemoveWait);
  added_ = false;
}

void Tray::restore() {
  if (added_) shell_.Shell_NotifyIconW(NIM_ADD, icon_);
}

std::u16string Tray::itemLabel(const TrayMenuRow& row) {
  // The command's tray label, then the keys bound now, spelt as the page
  // spells them.
  if (!row.command) return u"";
  std::u16string label = asciiToUtf16(commandRow(*row.command).trayLabel);
  std::vector<std::string> keys = keys_.keysOf(*row.command, /*withFixed=*/true);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    label += i == 0 ? u" (" : u" or ";
    label += asciiToUtf16(keys[i]);
  }
  if (!keys.empty()) label += u")";
  return label;
}

void Tray::showMenu(windowHandle owner) {
  Shell& os = shell_;
  ScopedMenu owned(os, os.CreatePopupMenu());
  if (!owned) return;
  menuHandle menu = owned.get();
  for (const TrayMenuRow& row : kTrayMenu) {
    std::u16string label = itemLabel(row);
    os.AppendMenuW(menu, row.command ? MF_STRING : MF_SEPARATOR, row.id, row.command ? label.c_str() : nullptr);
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
}

}  // namespace vistrel
