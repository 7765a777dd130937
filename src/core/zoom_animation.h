// A zoom that glides instead of jumping: over kZoomGlide the factor, and the
// offsets with it, move from the view on screen to the new one, easing in
// and out. Pure.
#pragma once

#include <chrono>

#include "src/core/transform.h"

namespace vistrel {

inline constexpr std::chrono::milliseconds kZoomGlide{150};

// The view `elapsed` into a glide from `from` to `to`: `from` at the start,
// moving only towards `to` (never past it), and exactly `to` from kZoomGlide
// on.
MagTransform glideFrame(const MagTransform& from, const MagTransform& to, std::chrono::microseconds elapsed);

}  // namespace vistrel
