#include "src/app/vision.h"

#include "src/core/filters.h"

namespace vistrel {

void Vision::pushFilter(const FilterChoice& filter) { view_.setColorEffect(colorMatrixFor(filter)); }

void Vision::cycleFilter() {
  StageConfig config = settings_.updateConfig([](StageConfig& c) { c.filter = nextFilter(c.filter); });
  feedback_.show("Filter: " + std::string(config.filter.text()));
  pushFilter(config.filter);
  settings_.saveConfig();
  feedback_.cue("Filter " + std::string(config.filter.text()));
}

void Vision::setFilter(const FilterChoice& name) {
  settings_.updateConfig([&](StageConfig& c) { c.filter = name; });
  pushFilter(name);
  settings_.saveConfig();
}

void Vision::setLowVisionProfile(bool on) {
  StageConfig config = settings_.updateConfig([on](StageConfig& c) {
    c.lowVisionProfile = on;
    c.engine = on ? Engine::kOpticalStage : Engine::kSmartHybrid;
    c.filter = on ? Filter::kYellowOnBlack : Filter::kNormal;
    c.doubleTapCtrl = on;
    if (on) c.spokenCues = true;
  });
  feedback_.show(on ? "Low-Vision Comfort Mode active" : "Studio Mode active");
  watcher_.switchChanged();
  // The comfort filter waits for the next optical stage; the studio profile's
  // "normal" is pushed at once either way, clearing any filter left on screen.
  if (stage_.live().magActive || !on) pushFilter(config.filter);
  settings_.saveConfig();
  feedback_.announce(on ? "Low vision comfort mode enabled. Double tap Control to toggle full screen."
                        : "Studio mode enabled.");
}

}  // namespace vistrel
