#include "src/ui/tray.h"

#include <memory>

#include "src/base/bounded_call.h"
#include "src/base/mutex.h"
#include "src/core/display_names.h"

namespace vistrel {
namespace {

// Labels and key names are ASCII.
std::u16string asciiToUtf16(std::string_view text) {
  std::u16string wide;
  for (char c : text) wide += static_cast<char16_t>(static_cast<unsigned char>(c));
  return wide;
}

// szTip holds 128 characters, its terminating zero included.
void copyTip(std::u16string_view tip, notifyIconData* data) {
  std::size_t i = 0;
  for (; i < tip.size() && i + 1 < std::size(data->SzTip); ++i) data->SzTip[i] = tip[i];
  data->SzTip[i] = 0;
}

// Display names are ASCII; the menu shows them capitalised.
std::u16string choiceLabel(const std::string& name) { return asciiToUtf16(capitalized(name)); }

}  // namespace

// The newest tip waiting to be sent, and whether a send is under way: a
// slow notification area gets one NIM_MODIFY at a time, and the last one
// it gets is the newest.
struct Tray::TipSender {
  explicit TipSender(Shell& shell) : shell(shell) {}
  Shell& shell;
  Mutex mutex;
  std::optional<notifyIconData> waiting GUARDED_BY(mutex);
  bool sending GUARDED_BY(mutex) = false;

  void sendAll() EXCLUDES(mutex) {
    for (;;) {
      notifyIconData next;
      {
        MutexLock lock(mutex);
        if (!waiting) {
          sending = false;
          return;
        }
        next = *waiting;
        waiting.reset();
      }
      shell.Shell_NotifyIconW(NIM_MODIFY, next);
    }
  }
};

Tray::Tray(Shell& shell, Desktop& desktop, KeyBindings& keys, SettingsStore& settings, Background background)
    : shell_(shell),
      desktop_(desktop),
      keys_(keys),
      settings_(settings),
      background_(std::move(background)),
      tipSender_(std::make_shared<TipSender>(shell)) {}

notifyIconData makeTrayIconData(windowHandle window, iconHandle icon) {
  notifyIconData data;
  data.CbSize = sizeof(notifyIconData);
  data.HWnd = window;
  data.UID = 1;
  data.UFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.UCallbackMessage = kTrayCallbackMessage;
  data.HIcon = icon;
  // The tip's own text (szTip: "the text for a standard tooltip").
  copyTip(kTrayTip, &data);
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
  (void)BoundedCall<>::start([&shell = shell_, icon = icon_] {
    shell.Shell_NotifyIconW(NIM_DELETE, icon);
  }).waitFor(kRemoveWait);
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

void Tray::setTip(std::string_view text) {
  std::u16string tip = asciiToUtf16(kTrayTipPrefix) + asciiToUtf16(text);
  notifyIconData changed = icon_;
  copyTip(tip, &changed);
  if (std::u16string_view(changed.SzTip) == std::u16string_view(icon_.SzTip)) return;
  icon_ = changed;  // restore() adds the icon with the newest tip
  if (!added_) return;
  std::shared_ptr<TipSender> sender = tipSender_;
  {
    MutexLock lock(sender->mutex);
    sender->waiting = icon_;
    if (sender->sending) return;  // the send under way takes it next
    sender->sending = true;
  }
  if (!background_([sender] { sender->sendAll(); })) {
    MutexLock lock(sender->mutex);
    sender->sending = false;  // the next change tries again
  }
}

namespace {

// One item for each known choice, from `firstId` on in the order of the
// stored names, the one in force checked.
template <typename Known>
void appendChoices(Shell& os, menuHandle submenu, const Choice<Known>& current, std::uintptr_t firstId,
                   std::string (*displayName)(const Choice<Known>&)) {
  for (std::size_t i = 0; i < ChoiceNames<Known>::names.size(); ++i) {
    auto choice = static_cast<Known>(i);
    std::u16string label = choiceLabel(displayName(choice));
    std::uint32_t checked = current == choice ? MF_CHECKED : 0;
    os.AppendMenuW(submenu, MF_STRING | checked, firstId + i, label.c_str());
  }
}

}  // namespace

void Tray::appendSubmenu(menuHandle menu, const TrayMenuRow& row) {
  Shell& os = shell_;
  menuHandle submenu = os.CreatePopupMenu();
  if (!present(submenu)) return;
  StageConfig config = settings_.config();
  if (row.submenu == TraySubmenu::kFilter) {
    std::u16string next = itemLabel(TrayMenuRow{kCycleFilterMenuId, Command::kCycleFilter});
    os.AppendMenuW(submenu, MF_STRING, kCycleFilterMenuId, next.c_str());
    os.AppendMenuW(submenu, MF_SEPARATOR, 0, nullptr);
    appendChoices(os, submenu, config.filter, kFilterMenuIds, &filterDisplayName);
  } else {
    appendChoices(os, submenu, config.engine, kEngineMenuIds, &engineDisplayName);
  }
  // "DestroyMenu": destroying the menu destroys its submenus with it.
  std::u16string label = asciiToUtf16(row.label);
  os.AppendMenuW(menu, MF_POPUP, handleValue(submenu), label.c_str());
}

void Tray::showMenu(windowHandle owner) {
  Shell& os = shell_;
  ScopedMenu owned(os, os.CreatePopupMenu());
  if (!owned) return;
  menuHandle menu = owned.get();
  bool lowVision = settings_.config().lowVisionProfile;
  for (const TrayMenuRow& row : kTrayMenu) {
    if (row.submenu != TraySubmenu::kNone) {
      appendSubmenu(menu, row);
      continue;
    }
    if (!row.command) {
      os.AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    std::u16string label = itemLabel(row);
    bool checked = row.command == Command::kToggleLowVisionProfile && lowVision;
    os.AppendMenuW(menu, MF_STRING | (checked ? MF_CHECKED : 0), row.id, label.c_str());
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
