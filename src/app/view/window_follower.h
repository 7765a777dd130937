// The staged window as the view last found it, on the view thread alone:
// its rectangle (GetWindowRect, which sends the window no message), and the
// visible frame and monitor read again only when that rectangle changed or
// the displays did. A window minimised, closed or left on no monitor is
// lost: its stage is told of once, and the view shows nothing for it.
#pragma once

#include <cstdint>
#include <functional>

#include "src/app/view/view_inputs.h"
#include "src/base/win_types.h"
#include "src/os/desktop.h"

namespace vistrel {

class WindowFollower {
 public:
  explicit WindowFollower(Desktop& desktop) : desktop_(desktop) {}

  // Told, once a stage, when the window of optical stage number `stage` is
  // lost; it must not wait. Set once before use.
  void setLostListener(std::function<void(std::uint64_t stage)> lost) { onLost_ = std::move(lost); }

  // The stage's window rectangle and monitor as they are now (the stage's
  // own where it follows no window); false when the window is lost.
  bool place(const ViewInputs& stage, rect* target, rect* monitor);
  // Whether the window's rectangle changed since it was last placed, where
  // no event may have said so.
  bool movedUnheard(const ViewInputs& stage);
  // The displays changed: the next place() looks for the window on the
  // monitors as they are now, and loses it if it is on none.
  void displaysChanged() { displaysChanged_ = true; }

 private:
  void lose(const ViewInputs& stage);

  Desktop& desktop_;
  std::function<void(std::uint64_t)> onLost_;
  std::uint64_t stage_ = 0;  // the stage whose window this is
  rect outer_;
  rect visible_;
  rect monitor_;
  bool lost_ = false;
  bool displaysChanged_ = false;
};

}  // namespace vistrel
