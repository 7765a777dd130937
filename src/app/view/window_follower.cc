/*
 * Caches the staged window's frame and monitor by stage number, so repeated place() calls cost
 * little while nothing moves; movedUnheard() only compares against that cache, and a later place()
 * brings it up to date.
 */
#include "src/app/view/window_follower.h"

#include "src/base/win_constants.h"

namespace vistrel {

bool WindowFollower::place(const ViewInputs& stage, rect* target, rect* monitor) {
  *target = stage.target;
  *monitor = stage.monitor;
  if (!present(stage.window)) return true;
  if (stage_ != stage.stage) {
    stage_ = stage.stage;
    // Emptied so that a new stage's first pass finds a difference below and reads the frame and
    // monitor.
    outer_ = {};
    visible_ = stage.target;
    monitor_ = stage.monitor;
    lost_ = false;
    displaysChanged_ = false;
  }
  if (lost_) return false;
  rect outer;
  bool there = desktop_.GetWindowRect(stage.window, &outer) &&
               (static_cast<std::uint32_t>(desktop_.GetWindowLongW(stage.window, GWL_STYLE)) & WS_MINIMIZE) == 0;
  if (!there) {
    lose(stage);
    return false;
  }
  if (!(outer == outer_) || displaysChanged_) {
    // After a display change a window on no monitor (its monitor unplugged
    // and the window not yet moved) cannot be shown: the stage ends.
    monitorHandle on =
        desktop_.MonitorFromWindow(stage.window, displaysChanged_ ? MONITOR_DEFAULTTONULL : MONITOR_DEFAULTTONEAREST);
    // Without a display change the nearest monitor is taken, so a window dragged off every screen
    // keeps its stage.
    displaysChanged_ = false;
    if (!present(on)) {
      lose(stage);
      return false;
    }
    outer_ = outer;
    if (!desktop_.DwmGetWindowAttribute(stage.window, DWMWA_EXTENDED_FRAME_BOUNDS, &visible_)) visible_ = outer;
    monitorInfo info;
    info.CbSize = sizeof info;
    if (desktop_.GetMonitorInfoW(on, &info)) monitor_ = info.RcMonitor;
  }
  *target = visible_;
  *monitor = monitor_;
  return true;
}

bool WindowFollower::movedUnheard(const ViewInputs& stage) {
  rect outer;
  return present(stage.window) && stage_ == stage.stage && !lost_ && desktop_.GetWindowRect(stage.window, &outer) &&
         !(outer == outer_);
}

void WindowFollower::lose(const ViewInputs& stage) {
  // Set first: place() then returns early for this stage number, so the listener hears of it once.
  lost_ = true;
  if (onLost_) onLost_(stage.stage);
}

}  // namespace vistrel
