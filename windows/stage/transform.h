// The magnifier view of an optical stage: the staged window fills its
// monitor, times the user zoom, panned after the cursor.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "windows/platform/types.h"

namespace vistrel {

struct MagTransform {
  float factor = 1.0f;
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const MagTransform&, const MagTransform&) = default;
};

// The view for a staged window and its monitor, or nothing when either is
// under 10 pixels in a direction. Pure.
//
// The full-screen magnifier's offsets are desktop points relative to the
// primary monitor's corner and one transform covers every monitor: screen
// point S shows desktop point offset + S / factor. So the offsets here are
// shifted by the staged monitor's origin divided by the factor, and the
// window fills its own monitor wherever that monitor lies.
std::optional<MagTransform> computeTransform(const rect& target, const rect& monitor, double extraZoom,
                                             const std::string& fitMode, point cursor);

// One transform tick: copies the stage, reads the cursor and pushes the view
// when an optical stage is on and the magnifier is ready. Call with the
// StageState mutex released.
void applyMagnificationTick();

// Held by a tick from its copy of the state to its push, and by the end of an
// optical stage from clearing magActive to its reset push, so no tick that
// saw the stage on reaches the magnifier after the reset. Taken before the
// StageState mutex, never after it.
std::mutex& magnifierPushMutex();

}  // namespace vistrel
