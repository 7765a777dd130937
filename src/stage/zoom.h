#pragma once

#include "src/stage/stage_state.h"

namespace vistrel {

// Adds step to the user zoom within 1 to 12 (or resets it to 1), reports it,
// and re-renders the optical stage or, raised with none on, starts one. Call
// with the StageState mutex released.
void adjustZoom(bool reset, double step) EXCLUDES(g_stage.mutex);

}  // namespace vistrel
