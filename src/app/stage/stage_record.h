// The live stage: what is on stage now, the windows the native stage moved
// and the windows a command is moving right now. One record under one
// mutex, held only to copy or change fields, never across a call that
// waits for another program (a window move, a file, a process).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "src/base/mutex.h"
#include "src/base/win_types.h"
#include "src/core/stage_config.h"

namespace vistrel {

struct LiveStage {
  bool magActive = false;  // an optical stage is on
  // The magnifier took its first view: only from then is the stage on
  // screen, and said to be (the status's magActive).
  bool viewShown = false;
  windowHandle targetWindow{};  // the optically staged window, which the view follows
  rect targetRect;              // the staged window, as it was found
  rect monitorRect;             // its monitor
  double extraZoom = 1.0;
  // The mode of the latest stage (the settings file's FitMode at start):
  // what a double tap or a zoom with no stage on starts.
  FitChoice fitMode = FitMode::kFitScreen;
  // Counts optical stages started, so the view knows a new one from the last.
  std::uint64_t opticalStages = 0;
};

class StageRecord {
 public:
  LiveStage live() EXCLUDES(mutex) {
    MutexLock lock(mutex);
    return live_;
  }
  // Changes the live stage under the lock; returns what the change returns.
  template <typename Change>
  auto update(Change change) EXCLUDES(mutex) {
    MutexLock lock(mutex);
    return change(live_);
  }

  Mutex mutex;
  LiveStage live_ GUARDED_BY(mutex);
  std::map<windowHandle, SavedWindow> savedRects GUARDED_BY(mutex);
  // Windows a command is moving right now (window_claims.h), and the signal
  // that one was released.
  std::set<windowHandle> claimedWindows GUARDED_BY(mutex);
  CondVar windowReleased;
};

}  // namespace vistrel
