// Which way the magnified view follows: the mouse, the text caret or the
// keyboard focus, whichever moved last. The view composer calls it for every
// frame of an optical stage; everything here is pure but the state it keeps.
//
// The rule: while the mouse moves, the view follows the mouse exactly as it
// always has. When the mouse has not moved since the previous frame and the
// caret (or, with no caret, the focused control) has, the view pans the
// least that brings the caret inside it with a margin, and stays there until
// the caret leaves that margin again or the mouse moves. With no typing and
// no focus change, every view is the mouse's.
#pragma once

#include <optional>

#include "src/base/win_types.h"
#include "src/core/transform.h"

namespace vistrel {

// The margin kept between the caret and the view's edge: this fraction of
// the view's width or height, at most kFocusMarginMax desktop pixels.
inline constexpr double kFocusMarginFraction = 0.125;
inline constexpr double kFocusMarginMax = 48.0;

// Pans `view` the least so that `area` (screen coordinates) lies inside it
// with the margin; an area larger than the view keeps its top-left corner in
// sight. monitor is the staged monitor, whose screen the view fills.
MagTransform panToShow(const MagTransform& view, const rect& area, const rect& monitor);

class FocusFollower {
 public:
  // Forgets everything: the next call starts a new stage.
  void reset() { started_ = false; }

  // The view for this frame. mouseView is the view that follows the mouse;
  // focus the caret's (or focused control's) screen rectangle, if any.
  MagTransform choose(const MagTransform& mouseView, point cursor, const std::optional<rect>& focus,
                      const rect& monitor, bool followFocus);

 private:
  bool started_ = false;
  point lastCursor_;
  std::optional<rect> lastFocus_;
  bool followingFocus_ = false;
  MagTransform focusView_;
};

}  // namespace vistrel
