// The colour filters and the two one-step profiles (low-vision comfort and
// studio). What the user sees is pushed before anything is saved: a filter
// is on screen before its file is flushed to disk.
#pragma once

#include <string>

#include "src/app/feedback.h"
#include "src/app/settings/settings_store.h"
#include "src/app/stage/stage.h"
#include "src/app/stage/watcher.h"
#include "src/app/view/view.h"

namespace vistrel {

class Vision {
 public:
  Vision(SettingsStore& settings, Stage& stage, View& view, Feedback& feedback, Watcher& watcher)
      : settings_(settings), stage_(stage), view_(view), feedback_(feedback), watcher_(watcher) {}

  // Steps the filter to the next one, reports, pushes, saves and speaks.
  // The new filter is always pushed: "normal" with no optical stage pushes
  // the identity too, so a filter pushed earlier never stays on screen while
  // the status, the file and the cue all say "normal".
  void cycleFilter();
  // Sets the filter by name (any text is stored as it comes), pushes it in
  // every case, as cycling does, and saves.
  void setFilter(const FilterChoice& name);
  // Switches to the low-vision comfort profile (on) or the studio profile
  // (off), saves, pushes the profile's filter and speaks the profile's text
  // whatever the spoken-cue switch says.
  void setLowVisionProfile(bool on);
  void toggleLowVisionProfile() { setLowVisionProfile(!settings_.config().lowVisionProfile); }

 private:
  // The filter's matrix to the view (when the magnifier is ready).
  void pushFilter(const FilterChoice& filter);

  SettingsStore& settings_;
  Stage& stage_;
  View& view_;
  Feedback& feedback_;
  Watcher& watcher_;
};

}  // namespace vistrel
