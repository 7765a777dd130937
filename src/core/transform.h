// The magnifier view of an optical stage: the staged window fills its
// monitor, times the user zoom, panned after the cursor.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "src/base/win_types.h"
#include "src/core/choices.h"
#include "src/core/stage_config.h"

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
// How much a window must grow to fill the monitor: the monitor's width over
// the window's and, in every mode but "fitHorizontalWidth", at most its
// height over the window's. A side under one pixel counts as one. Pure.
double fitToMonitor(const rect& window, const rect& monitor, FitMode fitMode);

//
// Two rules keep the view useful on a real desktop: it never shows beyond
// its monitor (it is moved, never resized, to lie within the monitor where
// it fits), and with keepPointerInView, while the pointer is over the
// window, it keeps the pointer an eighth of its size (at most 48 pixels)
// inside its edges, moving no further than needed and no further than the
// window's edge; where the cursor's place already does, the view is the
// plain fit's.
std::optional<MagTransform> computeTransform(const rect& target, const rect& monitor, double extraZoom, FitMode fitMode,
                                             point cursor, bool keepPointerInView = false);

// The view moved by an eighth of its width per step right (dx) and of its
// height per step down (dy), negative steps the other way, and kept on its
// monitor: the magnified area never shows beyond the monitor's edges.
MagTransform panTransform(const MagTransform& view, const rect& monitor, int dx, int dy);

}  // namespace vistrel
