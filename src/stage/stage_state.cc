/*
 * Defines the one g_stage that the other code shares, and a reset that restores its starting
 * values under its mutex.
 */
#include "src/stage/stage_state.h"

namespace vistrel {

StageState g_stage;

void resetStageStateForTesting() {
  MutexLock lock(g_stage.mutex);
  g_stage.config = StageConfig{};
  g_stage.magActive = false;
  g_stage.targetRect = rect{};
  g_stage.monitorRect = rect{};
  g_stage.extraZoom = 1.0;
  g_stage.fitMode = kFitScreen;
  g_stage.savedRects.clear();
  g_stage.claimedWindows.clear();
  g_stage.opticalStages = 0;
  g_stage.followCaret = true;
  g_stage.magReady = false;
  g_stage.lastMessage = "Ready";
  g_stage.controlPort = 0;
  // With 0 here, requestEscHotkeySync does nothing until a window is stored again.
  g_stage.hiddenWindow = 0;
}

}  // namespace vistrel
