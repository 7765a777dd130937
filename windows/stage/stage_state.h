// The program's one live record, StageState, and its parts. Every field but
// the three start-up values is read and written only with `mutex` held; the
// mutex is held just to copy or update fields, never across a Windows call,
// speech, a file write or a call to another operation that takes it.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "windows/platform/thread_annotations.h"
#include "windows/platform/types.h"

namespace vistrel {

inline constexpr const char* kVersion = "0.1.0";

// The persisted settings, in the order of the settings file.
struct StageConfig {
  std::string EngineMode = "opticalStage";
  std::string FitMode = "fitScreen";
  std::string FilterMode = "normal";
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
  std::mutex mutex;
  StageConfig config GUARDED_BY(mutex);
  bool magActive GUARDED_BY(mutex) = false;
  rect targetRect GUARDED_BY(mutex);
  rect monitorRect GUARDED_BY(mutex);
  double extraZoom GUARDED_BY(mutex) = 1.0;
  std::string fitMode GUARDED_BY(mutex) = "fitScreen";
  std::map<windowHandle, SavedRect> savedRects GUARDED_BY(mutex);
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
