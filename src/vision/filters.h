// The five vision filters, carried by the full-screen magnifier's colour matrix.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "src/platform/types.h"
#include "src/stage/stage_state.h"

namespace vistrel {

inline constexpr std::array<std::string_view, 5> kFilterCycle = {"normal", "smartInvert", "yellowOnBlack", "amberNight",
                                                                 "grayscale"};

// The filter's matrix; the identity for "normal" and every unknown name. Pure.
magColorEffect colorMatrixFor(std::string_view name);

// Hands the filter's matrix to the view when the magnifier is ready. Takes no
// lock but the view's own, so it may be called with the StageState mutex held.
void applyColorFilter(const std::string& name);

// Steps config.FilterMode to the next filter, saves, reports, pushes and
// speaks. The new filter is always pushed: "normal" with no optical stage
// pushes the identity too, so a filter pushed earlier never stays on screen
// while the status, the file and the cue all say "normal". Call with the
// StageState mutex released.
void cycleFilter() EXCLUDES(g_stage.mutex);

}  // namespace vistrel
