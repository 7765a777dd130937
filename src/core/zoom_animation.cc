/*
 * Computes one glide frame from its arguments alone, blending factor and offsets by the same eased
 * fraction of the elapsed time.
 */
#include "src/core/zoom_animation.h"

#include <cmath>

namespace vistrel {

MagTransform glideFrame(const MagTransform& from, const MagTransform& to, std::chrono::microseconds elapsed) {
  // Returns the target itself, so the final frame carries no rounding from the blend.
  if (elapsed >= kZoomGlide) return to;
  if (elapsed.count() <= 0) return from;
  double t = std::chrono::duration<double>(elapsed) / std::chrono::duration<double>(kZoomGlide);
  // At 37.5 ms t is 0.25 and eased 0.15625.
  double eased = t * t * (3 - 2 * t);  // smoothstep: slow at both ends
  auto between = [eased](double a, double b) { return a + (b - a) * eased; };
  MagTransform frame;
  frame.factor = static_cast<float>(between(from.factor, to.factor));
  frame.x = static_cast<std::int32_t>(std::lround(between(from.x, to.x)));
  frame.y = static_cast<std::int32_t>(std::lround(between(from.y, to.y)));
  return frame;
}

}  // namespace vistrel
