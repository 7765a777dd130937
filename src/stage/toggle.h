// The stage latch: toggleStage puts the window under the cursor on stage,
// natively (resized to its monitor's work area) or optically (magnified to
// fill its monitor), or takes the stage down; restoreStage ends every stage.
// Both run on any thread and must be called with the StageState mutex released.
#pragma once

#include <string>

#include "src/platform/types.h"
#include "src/stage/stage_state.h"

namespace vistrel {

struct StageTarget {
  windowHandle window = 0;
  rect bounds;    // GetWindowRect
  rect workArea;  // of the window's monitor
  bool found = false;
};

point getCursorPoint();
// The top-level window under the cursor, or the foreground window when the
// cursor is over nothing or over the program's own hidden window.
StageTarget findTargetWindow();
// True iff the window has WS_THICKFRAME or WS_MAXIMIZEBOX.
bool isWindowResizable(windowHandle window);

void toggleStage(const std::string& mode) EXCLUDES(g_stage.mutex);
void restoreStage() EXCLUDES(g_stage.mutex);

// Called (with no lock held) after an optical stage started or ended, so the
// shell can follow it; nullptr for none. Set once at start-up.
using OpticalStageListener = void (*)();
void setOpticalStageListener(OpticalStageListener listener);

}  // namespace vistrel
