// The events that move an optical stage's view besides the pointer and the
// caret: the staged window moving or changing size
// (EVENT_OBJECT_LOCATIONCHANGE), being minimised (EVENT_SYSTEM_MINIMIZESTART)
// or closed (EVENT_OBJECT_DESTROY), heard for that window's process and
// thread only; and the input desktop switching (EVENT_SYSTEM_DESKTOPSWITCH),
// after which the secure desktop (a UAC prompt, Ctrl+Alt+Del) may have taken
// the full-screen magnification away ("Event Constants"). The hooks are out
// of context ("SetWinEventHook") and run on the view thread while it waits;
// they only take note and wake it. Everything here runs on that thread.
#pragma once

#include <functional>

#include "src/base/win_types.h"
#include "src/os/desktop.h"
#include "src/os/scoped.h"

namespace vistrel {

class StageEvents {
 public:
  StageEvents(Desktop& desktop, std::function<void()> wake) : desktop_(desktop), wake_(std::move(wake)) {}
  ~StageEvents() { stop(); }
  StageEvents(const StageEvents&) = delete;
  StageEvents& operator=(const StageEvents&) = delete;

  // Listens for `window` (none: for no window) and for the desktop switch;
  // the same window again changes nothing.
  void watch(windowHandle window);
  void stop();

  // Whether the window moved, changed size, was minimised or closed, or the
  // desktop switched, since the last call.
  bool takeWindowChanged() { return std::exchange(windowChanged_, false); }
  bool takeDesktopSwitched() { return std::exchange(desktopSwitched_, false); }

 private:
  static void onEvent(std::uintptr_t hook, std::uint32_t event, windowHandle window, std::int32_t idObject,
                      std::int32_t idChild, std::uint32_t thread, std::uint32_t time);

  Desktop& desktop_;
  std::function<void()> wake_;
  bool watching_ = false;
  windowHandle window_{};
  ScopedWinEventHook moved_;
  ScopedWinEventHook minimised_;
  ScopedWinEventHook destroyed_;
  ScopedWinEventHook desktopSwitch_;
  bool windowChanged_ = false;
  bool desktopSwitched_ = false;
};

}  // namespace vistrel
