// The two one-step profiles: low-vision comfort and studio.
#pragma once

#include "src/stage/stage_state.h"

namespace vistrel {

// Switches to the low-vision comfort profile (on) or the studio profile
// (off), saves, pushes the profile's filter and speaks the profile's text
// whatever the spoken-cue switch says. Call with the StageState mutex released.
void enableLowVisionProfile(bool on) EXCLUDES(g_stage.mutex);

}  // namespace vistrel
