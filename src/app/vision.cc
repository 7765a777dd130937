#include "src/app/vision.h"

#include "src/core/filters.h"

namespace vistrel {

void Vision::cycleFilter() {
  StageConfig config = settings_.updateConfig([](StageConfig& c) { c.FilterMode = nextFilter(c.FilterMode); });
  status_.say("Filter: " + config.FilterMode);
  stage_.applyColorFilter(config.FilterMode);
  settings_.saveConfig();
  if (config.SpokenCues) speech_.speakAsync("Filter " + config.FilterMode);
}

void Vision::setFilter(const std::string& name) {
  settings_.updateConfig([&](StageConfig& c) { c.FilterMode = name; });
  stage_.applyColorFilter(name);
  settings_.saveConfig();
}

void Vision::setLowVisionProfile(bool on) {
  StageConfig config = settings_.updateConfig([on](StageConfig& c) {
    c.LowVisionProfile = on;
    c.EngineMode = on ? kOpticalStageEngine : kSmartHybridEngine;
    c.FilterMode = on ? "yellowOnBlack" : kNormalFilter;
    c.DoubleTapCtrl = on;
    if (on) c.SpokenCues = true;
  });
  status_.say(on ? "Low-Vision Comfort Mode active" : "Studio Mode active");
  watcher_.switchChanged();
  // The comfort filter waits for the next optical stage; the studio profile's
  // "normal" is pushed at once either way, clearing any filter left on screen.
  if (stage_.live().magActive || !on) stage_.applyColorFilter(config.FilterMode);
  settings_.saveConfig();
  speech_.speakAsync(on ? "Low vision comfort mode enabled. Double tap Control to toggle full screen."
                        : "Studio mode enabled.");
}

}  // namespace vistrel
