// The notification-area icon and its pop-up menu. Window thread only.
#pragma once

#include <chrono>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "src/app/settings/key_bindings.h"
#include "src/app/settings/settings_store.h"
#include "src/base/win_types.h"
#include "src/core/command_table.h"
#include "src/os/desktop.h"
#include "src/os/scoped.h"
#include "src/os/shell.h"
#include "src/ui/window_messages.h"

namespace vistrel {

inline constexpr const char16_t* kTrayTip = u"Vistrel - Instant Fullscreen & Accessibility Zoom";
// What the tip says once the program runs: this, then what is on stage.
inline constexpr std::string_view kTrayTipPrefix = "Vistrel: ";

// The icon's record for the hidden window and icon.
notifyIconData makeTrayIconData(windowHandle window, iconHandle icon);

class Tray {
 public:
  // Runs work on a background thread; false when it could not.
  using Background = std::function<bool(std::function<void()>)>;
  Tray(Shell& shell, Desktop& desktop, KeyBindings& keys, SettingsStore& settings, Background background);

  // NIM_ADD with a record kept until remove()'s NIM_DELETE.
  void add(windowHandle window, iconHandle icon);
  // Waits at most kRemoveWait for the notification area to answer.
  void remove();
  static constexpr std::chrono::milliseconds kRemoveWait{500};
  // NIM_ADD again with the kept record, after Explorer restarted; nothing if
  // no icon was added.
  void restore();

  // Builds the menu from the command table's tray rows (the profile, the
  // filter and the engine in force checked), shows it at the cursor and
  // destroys it when it closes; the chosen item arrives as WM_COMMAND.
  void showMenu(windowHandle owner);

  // The tip becomes kTrayTipPrefix and the text, cut to the tip's 127
  // characters. NIM_MODIFY waits for the notification area's owner, which
  // may be slow or hung: it is sent on a background thread, the newest tip
  // only, one at a time.
  void setTip(std::string_view text);

  // The item's label: with its command's default keys, the table's label as
  // it always was; otherwise its text before " (" followed by the current
  // keys, " or " between them (Esc first for restore, whose Esc stays).
  std::u16string itemLabel(const TrayMenuRow& row);

 private:
  struct TipSender;
  void appendSubmenu(menuHandle menu, const TrayMenuRow& row);

  Shell& shell_;
  Desktop& desktop_;
  KeyBindings& keys_;
  SettingsStore& settings_;
  Background background_;
  notifyIconData icon_;  // lives from NIM_ADD to NIM_DELETE
  bool added_ = false;
  std::shared_ptr<TipSender> tipSender_;  // shared with a send under way
};

}  // namespace vistrel
