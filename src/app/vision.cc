#include "src/app/vision.h"

#include "src/core/display_names.h"
#include "src/core/filters.h"

namespace vistrel {

namespace {

constexpr std::chrono::milliseconds kFilterShownWait{250};

}  // namespace

// What the user sees comes first: the filter is on screen before the
// settings are written. The view thread applies requests in order and never
// waits for another program, so the wait is short; it is bounded all the same.
void Vision::pushFilter(const FilterChoice& filter) {
  view_.setColorEffect(colorMatrixFor(filter));
  view_.waitIdleFor(kFilterShownWait);
}

void Vision::cycleFilter() {
  StageConfig config = settings_.updateConfig([](StageConfig& c) { c.filter = nextFilter(c.filter); });
  feedback_.show("Filter: " + filterDisplayName(config.filter));
  pushFilter(config.filter);
  settings_.saveConfig();
  feedback_.cue("Filter: " + filterDisplayName(config.filter));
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
  feedback_.show(on ? "Low-vision profile on" : "Studio profile on");
  watcher_.switchChanged();
  // The comfort filter waits for the next optical stage; the studio profile's
  // "normal" is pushed at once either way, clearing any filter left on screen.
  if (stage_.live().magActive || !on) pushFilter(config.filter);
  settings_.saveConfig();
  feedback_.announce(on ? "Low vision profile on. Tap Control twice to fill the screen with the window under the "
                          "pointer, and twice again to put it back."
                        : "Studio profile on.");
}

}  // namespace vistrel
