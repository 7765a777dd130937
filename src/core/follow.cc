#include "src/core/follow.h"

#include <algorithm>
#include <cmath>

namespace vistrel {
namespace {

// The new start of a view [start, start + size) that shows [from, to) with
// the margin, moved as little as possible.
double axisPan(double start, double size, double from, double to) {
  double margin = std::min(size * kFocusMarginFraction, kFocusMarginMax);
  if (to - from > size - 2 * margin) return from - margin;  // too large: keep its start in sight
  if (from - margin < start) return from - margin;
  if (to + margin > start + size) return to + margin - size;
  return start;
}

}  // namespace

MagTransform panToShow(const MagTransform& view, const rect& area, const rect& monitor) {
  double factor = view.factor;
  // Screen point S shows desktop point offset + S / factor, so the staged
  // monitor shows [offset + monitor / factor, offset + monitor end / factor).
  double left = view.x + monitor.Left / factor;
  double top = view.y + monitor.Top / factor;
  double width = difference32(monitor.Right, monitor.Left) / factor;
  double height = difference32(monitor.Bottom, monitor.Top) / factor;
  double newLeft = axisPan(left, width, area.Left, area.Right);
  double newTop = axisPan(top, height, area.Top, area.Bottom);
  MagTransform panned = view;
  if (newLeft != left) panned.x = static_cast<std::int32_t>(std::round(newLeft - monitor.Left / factor));
  if (newTop != top) panned.y = static_cast<std::int32_t>(std::round(newTop - monitor.Top / factor));
  return panned;
}

MagTransform FocusFollower::choose(const MagTransform& mouseView, point cursor, const std::optional<rect>& focus,
                                   const rect& monitor, bool followFocus) {
  if (!started_) {
    started_ = true;
    lastCursor_ = cursor;
    lastFocus_ = focus;
    followingFocus_ = false;
    return mouseView;
  }
  bool mouseMoved = cursor != lastCursor_;
  bool focusMoved = focus && focus != lastFocus_;
  lastCursor_ = cursor;
  lastFocus_ = focus;
  if (mouseMoved || !followFocus) {
    followingFocus_ = false;
    return mouseView;
  }
  if (focusMoved) {
    // From wherever the view is now, at the mouse view's factor (the zoom
    // may have changed since).
    MagTransform from = followingFocus_ ? focusView_ : mouseView;
    from.factor = mouseView.factor;
    focusView_ = panToShow(from, *focus, monitor);
    followingFocus_ = true;
  } else if (followingFocus_ && focusView_.factor != mouseView.factor) {
    focusView_.factor = mouseView.factor;  // a zoom step while typing
    if (focus) focusView_ = panToShow(focusView_, *focus, monitor);
  }
  return followingFocus_ ? focusView_ : mouseView;
}

}  // namespace vistrel
