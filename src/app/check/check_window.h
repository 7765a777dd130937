// The self-check's own window, on a thread of its own that retrieves its
// messages: staged natively the way a stage does it (nativeStageRect) and
// put back, registered for session notifications and let go, and asked of
// UI Automation by name. It never takes the foreground (WS_EX_NOACTIVATE)
// and is destroyed before the probe returns.
#pragma once

#include <chrono>
#include <optional>

#include "src/base/accessible_reading.h"
#include "src/base/win_types.h"
#include "src/os/os.h"

namespace vistrel {

// The window's title: what UI Automation should name it by.
inline constexpr const char16_t* kCheckWindowTitle = u"Vistrel check";

struct CheckWindowFindings {
  bool made = false;
  rect workArea;
  rect original;                    // GetWindowRect before the stage
  std::optional<rect> stagedFrame;  // its visible frame once staged
  rect putBack;                     // GetWindowRect after the put-back
  bool foregroundKept = false;
  bool sessionNotification = false;  // registered, then undone
  bool named = false;                // UI Automation answered in time
  AccessibleReading reading;
};

// On the calling thread, which then owns the window: at most about
// readLimit beyond the moves.
CheckWindowFindings probeWithOwnWindow(const Os& os, std::chrono::milliseconds readLimit);

}  // namespace vistrel
