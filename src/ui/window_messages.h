// The program's private window messages, every one of them, so no two can
// share a value by accident. The hidden window's procedure handles them.
#pragma once

#include <cstdint>

#include "src/base/win_constants.h"

namespace vistrel {

enum PrivateWindowMessage : std::uint32_t {
  // The tray icon's callback; its value travels in the icon's record.
  kTrayCallbackMessage = WM_USER + 42,  // 1066
  // Runs the tasks queued by runOnWindowThread (window_thread.h).
  kRunWindowTasksMessage = WM_APP + 1,
  // From a second start of the program in the same session: open the
  // control page (single_instance.h).
  kOpenControlPageMessage = WM_APP + 2,
};

}  // namespace vistrel
