// The program's one live record, StageState, and its parts. Every field but
// the three start-up values is read and written only with `mutex` held; the
// mutex is held just to copy or update fields, never across a Windows call,
// speech, a file write or a call to another operation that takes it.
//
// No lock in the program is held across a call that waits for another
// program (a window move, a file, a process). A window being moved is
// claimed instead (window_claims.h): only commands aimed at that window wait
// for it.
//
// The program's locks, in the order a thread may take them (never one
// higher in the list while holding one lower):
//   1. the settings save lock (settings.cc), around one whole save: a file
//      write, taken by no thread that the view waits on
//   2. g_stage.mutex, the record's fields
//   3. leaf locks, each private to one module and never held while another
//      lock is taken: the view's requests (view.cc), the window-thread task
//      queue, the watcher's, the speech tasks', the control server's
//      connection count and worker queue, the status reply cache, the
//      simulated desktop's.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "src/base/mutex.h"
#include "src/base/version.h"
#include "src/platform/types.h"

namespace vistrel {

inline constexpr const char* kVersion = VISTREL_VERSION_TEXT;

// Mode names: plain texts, compared byte for byte and stored as they come.
inline constexpr const char* kOpticalStageEngine = "opticalStage";
inline constexpr const char* kSmartHybridEngine = "smartHybrid";
inline constexpr const char* kFitScreen = "fitScreen";
inline constexpr const char* kFitHorizontalWidth = "fitHorizontalWidth";
inline constexpr const char* kNormalFilter = "normal";

// The user zoom: kMinZoom to kMaxZoom in steps of kZoomStep; at or under
// kNeutralZoomLimit it counts as no zoom.
inline constexpr double kMinZoom = 1.0;
inline constexpr double kMaxZoom = 12.0;
inline constexpr double kZoomStep = 0.5;
inline constexpr double kNeutralZoomLimit = 1.01;

// The persisted settings, in the order of the settings file.
struct StageConfig {
  std::string EngineMode = kOpticalStageEngine;
  std::string FitMode = kFitScreen;
  std::string FilterMode = kNormalFilter;
  bool LowVisionProfile = false;
  bool DoubleTapCtrl = false;
  bool SpokenCues = false;
  friend bool operator==(const StageConfig&, const StageConfig&) = default;
};

// A window's rectangle before its first native resize.
struct SavedRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
  friend bool operator==(const SavedRect&, const SavedRect&) = default;
};

struct StageState {
  Mutex mutex;
  StageConfig config GUARDED_BY(mutex);
  bool magActive GUARDED_BY(mutex) = false;
  rect targetRect GUARDED_BY(mutex);
  rect monitorRect GUARDED_BY(mutex);
  double extraZoom GUARDED_BY(mutex) = 1.0;
  std::string fitMode GUARDED_BY(mutex) = kFitScreen;
  std::map<windowHandle, SavedRect> savedRects GUARDED_BY(mutex);
  // Counts optical stages started, so the view knows a new one from the last.
  std::uint64_t opticalStages GUARDED_BY(mutex) = 0;
  // The view follows the text caret and keyboard focus as well as the mouse
  // (follow.h). Kept in a file of its own (view_settings.h), not in config.
  bool followCaret GUARDED_BY(mutex) = true;
  // Windows a command is moving right now (window_claims.h), and the signal
  // that one was released.
  std::set<windowHandle> claimedWindows GUARDED_BY(mutex);
  CondVar windowReleased;
  // Written once by the main thread during start-up, read anywhere without
  // the mutex: a reader sees either 0/false or the final value.
  std::atomic<bool> magReady{false};
  std::string lastMessage GUARDED_BY(mutex) = "Ready";
  std::atomic<std::int64_t> controlPort{0};
  std::atomic<windowHandle> hiddenWindow{0};
};

// The one instance.
extern StageState g_stage;

// Puts every field back to its initial value. Tests only; no other thread
// may be using the record.
void resetStageStateForTesting();

}  // namespace vistrel
