// What the view composes from: the stage as it is now, with the view's
// switches from the settings. The stage sends it with each change.
#pragma once

#include <cstdint>

#include "src/base/win_types.h"
#include "src/core/choices.h"

namespace vistrel {

struct ViewInputs {
  bool opticalStage = false;
  rect target;
  rect monitor;
  double zoom = 1.0;
  FitChoice fitMode = FitMode::kFitScreen;
  std::uint64_t stage = 0;  // which optical stage this is
  bool followCaret = false;
  bool smoothZoom = false;  // a zoom change or a new stage glides
  bool keepPointerInView = false;
  windowHandle window{};  // the staged window, followed; 0: the rectangle alone
};

}  // namespace vistrel
