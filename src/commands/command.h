// Everything a user can ask of the program, whichever way the request comes:
// a global hotkey, the tray menu or the control API. Each source looks the
// request up in its table (command_table.h) and calls runCommand.
#pragma once

#include <optional>
#include <string_view>

#include "src/stage/stage_state.h"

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
};

// Runs the command. Any thread, with no lock held; kQuit only on the window
// thread, whose message loop it ends after restoring every stage.
void runCommand(Command command) EXCLUDES(g_windowMoveMutex, g_magnifierPushMutex, g_stage.mutex);

}  // namespace vistrel
