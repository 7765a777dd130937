#include "src/app/vision.h"

#include "src/core/filters.h"

namespace vistrel {

void Vision::pushFilter(const std::string& name) { view_.setColorEffect(colorMatrixFor(name)); }

void Vision::cycleFilter() {
  StageConfig config = settings_.updateConfig([](StageConfig& c) { c.FilterMode = nextFilter(c.FilterMode); });
  feedback_.show("Filter: " + config.FilterMode);
  pushFilter(config.FilterMode);
  settings_.saveConfig();
  feedback_.cue("Filter " + config.FilterMode);
}

void Vision::setFilter(const std::string& name) {
  settings_.updateConfig([&](StageConfig& c) { c.FilterMode = name; });
  pushFilter(name);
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
  feedback_.show(on ? "Low-Vision Comfort Mode active" : "Studio Mode active");
  watcher_.switchChanged();
  // The comfort filter waits for the next optical stage; the studio profile's
  // "normal" is pushed at once either way, clearing any filter left on screen.
  if (stage_.live().magActive || !on) pushFilter(config.FilterMode);
  settings_.saveConfig();
  feedback_.announce(on ? "Low vision comfort mode enabled. Double tap Control to toggle full screen."
                        : "Studio mode enabled.");
}

}  // namespace vistrel
