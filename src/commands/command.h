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

// Runs the command and returns when it is done. Any thread, with no lock
// held. kQuit restores every stage, then ends the window thread's message
// loop.
void runCommand(Command command) EXCLUDES(g_stage.mutex);

// Window thread: runs the command on a thread of its own and returns at
// once. A command may move a window, and SetWindowPos waits for that
// window's thread: one that has stopped answering must not freeze the
// hotkeys and the tray with it.
void dispatchCommand(Command command);

// Blocks until every dispatched command has finished. Tests only.
void waitForDispatchedCommandsForTesting();

}  // namespace vistrel
