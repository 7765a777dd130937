/*
 * Updates the user zoom under the StageState mutex, then acts on copies of the fields, since
 * refreshing, toggling and speaking happen with it released.
 */
#include "src/stage/zoom.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "src/speech/speech.h"
#include "src/stage/stage_state.h"
#include "src/stage/toggle.h"
#include "src/stage/view.h"

namespace vistrel {
namespace {

std::string oneDecimal(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

}  // namespace

void adjustZoom(bool reset, double step) {
  double zoom;
  bool magActive;
  std::string fitMode;
  bool spokenCues;
  {
    MutexLock lock(g_stage.mutex);
    // Clamped after the step: 11.8 + 0.5 gives 12, and 1 - 0.5 stays at 1. A reset ignores step.
    g_stage.extraZoom = reset ? kMinZoom : std::clamp(g_stage.extraZoom + step, kMinZoom, kMaxZoom);
    zoom = g_stage.extraZoom;
    magActive = g_stage.magActive;
    fitMode = g_stage.fitMode;
    spokenCues = g_stage.config.SpokenCues;
    g_stage.lastMessage = oneDecimal("Zoom %.1fx", zoom);
  }
  if (magActive) {
    viewRefresh();
  } else if (zoom > kNeutralZoomLimit) {
    // toggleStage reads the zoom again; above the neutral limit it stages optically whatever the
    // engine mode.
    toggleStage(fitMode);
  }
  if (spokenCues) speakAsync(oneDecimal("%.1f x", zoom));
}

}  // namespace vistrel
