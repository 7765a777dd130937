// Everything a user can ask of the program, whichever way the request comes:
// a global hotkey, the tray menu or the control API. Each source looks the
// request up in its table (command_table.h) and hands it to the App's one
// runner (src/app/actions.h).
#pragma once

namespace vistrel {

enum class Command {
  kToggleFullScreen,
  kToggleFullWidth,
  kRestore,
  kZoomIn,
  kZoomOut,
  kZoomReset,
  kCycleFilter,
  kSpeakUnderCursor,
  kToggleLowVisionProfile,
  kOpenControlPage,
  kQuit,
  // Move an optical stage's view by an eighth of its size.
  kPanLeft,
  kPanRight,
  kPanUp,
  kPanDown,
  // Read aloud with UI Automation: the text under the pointer, the focused
  // element's selection; and stop what is being read.
  kReadTextUnderPointer,
  kReadSelection,
  kStopReading,
  // Runs "Check this PC" (src/app/check/self_check.h).
  kCheckThisPc,
};

}  // namespace vistrel
