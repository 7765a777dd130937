// The persisted settings record and the names and limits the stage works
// with. Plain values: no locks, no OS.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "src/base/version.h"
#include "src/base/win_types.h"
#include "src/core/choices.h"

namespace vistrel {

inline constexpr const char* kVersion = VISTREL_VERSION_TEXT;

// The user zoom: kMinZoom to kMaxZoom in steps of the view's zoom step; at
// or under kNeutralZoomLimit it counts as no zoom.
inline constexpr double kMinZoom = 1.0;
inline constexpr double kMaxZoom = 12.0;
inline constexpr double kNeutralZoomLimit = 1.01;

// The persisted settings, in the order of the settings file.
struct StageConfig {
  EngineChoice engine = Engine::kOpticalStage;
  FitChoice fitMode = FitMode::kFitScreen;
  FilterChoice filter = Filter::kNormal;
  bool lowVisionProfile = false;
  bool doubleTapCtrl = false;
  bool spokenCues = false;
  friend bool operator==(const StageConfig&, const StageConfig&) = default;
};

// A natively staged window: where it goes back, what the stage made of it,
// and whose it is.
struct SavedWindow {
  rect original;              // GetWindowRect before the first native stage
  rect staged;                // the rectangle the latest stage gave it
  bool maximized = false;     // left maximized: nothing was moved, nothing goes back
  std::uint32_t process = 0;  // GetWindowThreadProcessId: the handle names this
  std::uint32_t thread = 0;   // window only while both stay the same
  // While a new stage moves the window from one staged rectangle to
  // another: the one it had, where a kill during the move leaves it.
  std::optional<rect> stagedBefore{};
  // The mode it is staged in now: a toggle in that mode puts it back, one in
  // the other mode stages it again. Not journaled (a journaled window is put
  // back at the next start).
  FitChoice mode = FitMode::kFitScreen;
  friend bool operator==(const SavedWindow&, const SavedWindow&) = default;
};

}  // namespace vistrel
