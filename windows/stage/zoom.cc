/*
 * Updates the shared extra zoom and its on-screen message under the stage mutex, then works from
 * copies taken there, so the tick, toggle and speech calls run with the lock released.
 */
#include "windows/stage/zoom.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>

#include "windows/speech/speech.h"
#include "windows/stage/stage_state.h"
#include "windows/stage/toggle.h"
#include "windows/stage/transform.h"

namespace vistrel {
namespace {

std::string oneDecimal(const char* format, double value) {
  char buffer[64];
  // Text beyond 63 characters is cut off, still null-terminated.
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
    std::lock_guard lock(g_stage.mutex);
    // A reset ignores step; otherwise 11.8 plus 0.5 is held at 12.0.
    g_stage.extraZoom = reset ? 1.0 : std::clamp(g_stage.extraZoom + step, 1.0, 12.0);
    zoom = g_stage.extraZoom;
    magActive = g_stage.magActive;
    fitMode = g_stage.fitMode;
    spokenCues = g_stage.config.SpokenCues;
    g_stage.lastMessage = oneDecimal("Zoom %.1fx", zoom);
  }
  if (magActive) {
    applyMagnificationTick();
  } else if (zoom > 1.01) {
    // The 1.01 margin keeps rounding residue from repeated fractional steps from counting as zoom.
    toggleStage(fitMode);
  }
  if (spokenCues) speakAsync(oneDecimal("%.1f x", zoom));
}

}  // namespace vistrel
