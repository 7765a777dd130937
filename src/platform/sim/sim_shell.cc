// The simulated desktop's pop-up menus, notification area and full-screen
// magnifier.
#include "src/platform/sim/sim_desktop.h"
#include "src/platform/sim/sim_log_format.h"
#include "src/platform/win_constants.h"

namespace vistrel {

using sim::call;
using sim::hex;
using sim::utf16ToAscii;

// --- Menus and the tray ---

menuHandle SimDesktop::CreatePopupMenu() {
  MutexLock lock(mutex_);
  log("CreatePopupMenu()");
  // The first menu gets 0x20001. Counting from the map size can land on a live handle once a menu
  // has been destroyed: with 0x20001 and 0x20002 made and the first destroyed, the size is 1, so
  // the guess is 0x20002 and the loop moves on to 0x20003.
  menuHandle handle = 0x20000 + menus_.size() + 1;
  while (menus_.count(handle)) ++handle;
  menus_[handle] = {};
  return handle;
}

bool SimDesktop::AppendMenuW(menuHandle menu, std::uint32_t flags, std::uintptr_t id, const char16_t* label) {
  MutexLock lock(mutex_);
  logCall("AppendMenuW", menu, hex(flags), id, label ? utf16ToAscii(label) : std::string("null"));
  auto it = menus_.find(menu);
  if (it == menus_.end()) return false;
  // The text is copied, so the caller may free its label afterwards. A null label, logged as
  // "null", is stored as an empty string.
  it->second.push_back(MenuItem{flags, id, label ? std::u16string(label) : std::u16string()});
  return true;
}

bool SimDesktop::TrackPopupMenu(menuHandle menu, std::uint32_t flags, std::int32_t x, std::int32_t y,
                                windowHandle owner) {
  MutexLock lock(mutex_);
  logCall("TrackPopupMenu", menu, hex(flags), x, y, owner);
  auto it = menus_.find(menu);
  if (it == menus_.end()) return false;
  // Copies the items, because DestroyMenu erases the menu from menus_ while tests still read this
  // snapshot.
  lastShownMenu_ = ShownMenu{it->second, flags, point{x, y}, owner, false};
  std::uintptr_t choice = nextMenuChoice_;
  // A choice serves one menu only, so the next one counts as dismissed unless a new choice is set.
  // A call with an unknown menu returns earlier and leaves the choice in place.
  nextMenuChoice_ = 0;
  if (choice == 0) return false;
  // Without TPM_RETURNCMD the chosen item reaches the owner as WM_COMMAND.
  queue_.push_back(msg{owner, WM_COMMAND, choice, 0, 0, cursor_});
  messageArrived_.signalAll();
  return true;
}

bool SimDesktop::DestroyMenu(menuHandle menu) {
  MutexLock lock(mutex_);
  logCall("DestroyMenu", menu);
  if (menus_.erase(menu) == 0) return false;
  if (lastShownMenu_) lastShownMenu_->destroyed = true;
  return true;
}

bool SimDesktop::Shell_NotifyIconW(std::uint32_t message, const notifyIconData& data) {
  MutexLock lock(mutex_);
  logCall("Shell_NotifyIconW", message, data.CbSize, data.HWnd, data.UID, data.UFlags, data.UCallbackMessage);
  // There is a single icon slot: a second NIM_ADD fails until NIM_DELETE empties it.
  if (message == NIM_ADD) {
    if (trayIcon_) return false;
    trayIcon_ = data;
    return true;
  }
  if (message == NIM_DELETE) {
    bool had = trayIcon_.has_value();
    trayIcon_.reset();
    return had;
  }
  return false;
}

// --- The magnifier ---

bool SimDesktop::magnifierCallAllowed() {
  // A call made before initialisation is refused without counting as a wrong-thread call.
  if (!magnifier_.initialized) return false;
  // The full-screen magnifier refuses calls from other threads than the one
  // that initialised it.
  if (std::this_thread::get_id() != magnifierThread_) {
    ++magnifier_.wrongThreadCalls;
    return false;
  }
  return true;
}

std::vector<std::chrono::steady_clock::time_point> SimDesktop::transformTimes() {
  MutexLock lock(mutex_);
  return {transformTimes_.begin(), transformTimes_.end()};
}

bool SimDesktop::MagInitialize() {
  MutexLock lock(mutex_);
  log("MagInitialize()");
  // Counted before the availability check, so failed attempts show up too.
  ++magnifier_.initializeCalls;
  if (!magnifierAvailable_) return false;
  magnifier_.initialized = true;
  // The thread of the latest successful call becomes the one magnifierCallAllowed accepts.
  magnifierThread_ = std::this_thread::get_id();
  return true;
}

bool SimDesktop::MagUninitialize() {
  MutexLock lock(mutex_);
  log("MagUninitialize()");
  ++magnifier_.uninitializeCalls;
  bool was = magnifier_.initialized;
  // Only the flag is cleared; the last factor, offsets, effect and counters stay readable through
  // magnifier().
  magnifier_.initialized = false;
  return was;
}

bool SimDesktop::MagSetFullscreenTransform(float factor, std::int32_t xOffset, std::int32_t yOffset) {
  MutexLock lock(mutex_);
  // Arguments are evaluated before logCall can test logging_, so this outer test is what spares
  // benchmarks the float formatting.
  if (logging_) logCall("MagSetFullscreenTransform", shortestFloat(factor), xOffset, yOffset);
  if (!magnifierCallAllowed()) return false;
  ++magnifier_.transformCalls;
  transformTimes_.push_back(std::chrono::steady_clock::now());
  // Drops the oldest time once there are 20001, which bounds memory in long runs.
  if (transformTimes_.size() > kMaxLogEntries) transformTimes_.pop_front();
  magnifier_.factor = factor;
  magnifier_.x = xOffset;
  magnifier_.y = yOffset;
  return true;
}

bool SimDesktop::MagSetFullscreenColorEffect(const magColorEffect& effect) {
  MutexLock lock(mutex_);
  if (logging_) {
    std::string values;
    for (int r = 0; r < 5; ++r) {
      // Joins the 25 values row by row; the empty test keeps a space from leading the list.
      for (int c = 0; c < 5; ++c) values += (values.empty() ? "" : " ") + shortestFloat(effect.Transform[r][c]);
    }
    logCall("MagSetFullscreenColorEffect", values);
  }
  if (!magnifierCallAllowed()) return false;
  ++magnifier_.colorEffectCalls;
  magnifier_.effect = effect;
  return true;
}

}  // namespace vistrel
