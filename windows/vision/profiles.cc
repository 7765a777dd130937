#include "windows/vision/profiles.h"

#include <mutex>
#include <string>

#include "windows/settings/settings.h"
#include "windows/speech/speech.h"
#include "windows/stage/stage_state.h"
#include "windows/vision/filters.h"

namespace vistrel {

void enableLowVisionProfile(bool on) {
  std::string filter;
  bool magActive;
  {
    std::lock_guard lock(g_stage.mutex);
    StageConfig& config = g_stage.config;
    config.LowVisionProfile = on;
    config.EngineMode = on ? "opticalStage" : "smartHybrid";
    config.FilterMode = on ? "yellowOnBlack" : "normal";
    config.DoubleTapCtrl = on;
    if (on) config.SpokenCues = true;
    g_stage.lastMessage = on ? "Low-Vision Comfort Mode active" : "Studio Mode active";
    filter = config.FilterMode;
    magActive = g_stage.magActive;
  }
  saveConfig();
  // The comfort filter waits for the next optical stage; the studio profile's
  // "normal" is pushed at once either way, clearing any filter left on screen.
  if (magActive || !on) applyColorFilter(filter);
  speakAsync(on ? "Low vision comfort mode enabled. Double tap Control to toggle full screen."
                : "Studio mode enabled.");
}

}  // namespace vistrel
