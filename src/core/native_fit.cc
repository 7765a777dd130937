/*
 * Computes window rectangles for filling a work area and for bringing a saved window back into
 * view. nativeStageRect measures the invisible borders and widens the target by them, while
 * moveOntoWorkArea applies moveInto to each axis separately.
 */
#include "src/core/native_fit.h"

#include <algorithm>
#include <cstdint>

namespace vistrel {
namespace {

std::int32_t atLeastZero(std::int32_t value) { return std::max<std::int32_t>(value, 0); }

// Moves [low, high) into [areaLow, areaHigh), keeping its length where it fits.
void moveInto(std::int32_t& low, std::int32_t& high, std::int32_t areaLow, std::int32_t areaHigh) {
  // Capping the length at the area's keeps the clamp's upper bound from falling below its lower
  // one. Moving [-300, 500) into [0, 1920) keeps the length of 800 and gives [0, 800).
  std::int64_t length = std::min<std::int64_t>(std::int64_t{high} - low, std::int64_t{areaHigh} - areaLow);
  std::int64_t start = std::clamp<std::int64_t>(low, areaLow, areaHigh - length);
  low = static_cast<std::int32_t>(start);
  high = static_cast<std::int32_t>(start + length);
}

}  // namespace

rect nativeStageRect(const rect& window, const rect& visible, const rect& work, bool widthOnly) {
  bool inside = visible.Left >= window.Left && visible.Top >= window.Top && visible.Right <= window.Right &&
                visible.Bottom <= window.Bottom;
  rect border{};
  if (inside) {
    border = rect{atLeastZero(visible.Left - window.Left), atLeastZero(visible.Top - window.Top),
                  atLeastZero(window.Right - visible.Right), atLeastZero(window.Bottom - visible.Bottom)};
  }
  // With window.Left 100, visible.Left 107 and work.Left 0, the border is 7 and the new left edge
  // is -7, which puts the visible edge at 0.
  rect to{work.Left - border.Left, window.Top, work.Right + border.Right, window.Bottom};
  if (!widthOnly) {
    to.Top = work.Top - border.Top;
    to.Bottom = work.Bottom + border.Bottom;
  }
  return to;
}

// The comparisons are strict, so rectangles that only touch along an edge do not meet.
bool meets(const rect& saved, const rect& area) {
  return saved.Left < area.Right && area.Left < saved.Right && saved.Top < area.Bottom && area.Top < saved.Bottom;
}

rect moveOntoWorkArea(const rect& saved, const rect& work) {
  rect moved = saved;
  moveInto(moved.Left, moved.Right, work.Left, work.Right);
  moveInto(moved.Top, moved.Bottom, work.Top, work.Bottom);
  return moved;
}

bool plausibleWindowRect(const rect& bounds) {
  constexpr std::int64_t kMaxSide = 32767;
  std::int64_t width = std::int64_t{bounds.Right} - bounds.Left;
  std::int64_t height = std::int64_t{bounds.Bottom} - bounds.Top;
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide;
}

}  // namespace vistrel
