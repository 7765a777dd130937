#include "src/vision/profiles.h"

#include <string>

#include "src/settings/settings.h"
#include "src/speech/speech.h"
#include "src/stage/stage_state.h"
#include "src/stage/watcher.h"
#include "src/vision/filters.h"

namespace vistrel {

void enableLowVisionProfile(bool on) {
  std::string filter;
  bool magActive;
  {
    MutexLock lock(g_stage.mutex);
    StageConfig& config = g_stage.config;
    config.LowVisionProfile = on;
    config.EngineMode = on ? kOpticalStageEngine : kSmartHybridEngine;
    config.FilterMode = on ? "yellowOnBlack" : kNormalFilter;
    config.DoubleTapCtrl = on;
    if (on) config.SpokenCues = true;
    g_stage.lastMessage = on ? "Low-Vision Comfort Mode active" : "Studio Mode active";
    filter = config.FilterMode;
    magActive = g_stage.magActive;
  }
  notifyDoubleTapSwitchChanged();
  saveConfig();
  // The comfort filter waits for the next optical stage; the studio profile's
  // "normal" is pushed at once either way, clearing any filter left on screen.
  if (magActive || !on) applyColorFilter(filter);
  speakAsync(on ? "Low vision comfort mode enabled. Double tap Control to toggle full screen."
                : "Studio mode enabled.");
}

}  // namespace vistrel
