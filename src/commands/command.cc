/*
 * Turns a request into a Command and carries it out. The lookups answer with a Command, or with
 * nothing when the identifier or name is unknown. The work itself is runCommand's, done on the
 * calling thread; dispatchCommand passes the same call to a task from one shared set, which the
 * test wait drains.
 */
#include "src/commands/command.h"

#include "src/base/detached_tasks.h"
#include "src/commands/command_table.h"
#include "src/commands/key_bindings.h"
#include "src/control/browser.h"
#include "src/platform/platform.h"
#include "src/platform/window_thread.h"
#include "src/speech/speech.h"
#include "src/stage/stage_state.h"
#include "src/stage/toggle.h"
#include "src/stage/zoom.h"
#include "src/vision/filters.h"
#include "src/vision/profiles.h"

namespace vistrel {
namespace {

DetachedTasks& commandTasks() {
  static DetachedTasks instance;
  return instance;
}

// Copies the flag under the mutex and lets the lock go before switching the profile, in keeping
// with runCommand's rule that no lock is held.
void toggleLowVisionProfile() {
  bool on;
  {
    MutexLock lock(g_stage.mutex);
    on = g_stage.config.LowVisionProfile;
  }
  enableLowVisionProfile(!on);
}

}  // namespace

void runCommand(Command command) {
  switch (command) {
    case Command::kToggleFullScreen: toggleStage(kFitScreen); break;
    case Command::kToggleFullWidth: toggleStage(kFitHorizontalWidth); break;
    case Command::kRestore: restoreStage(); break;
    case Command::kZoomIn: adjustZoom(false, kZoomStep); break;
    case Command::kZoomOut: adjustZoom(false, -kZoomStep); break;
    case Command::kZoomReset: adjustZoom(true, 0); break;
    case Command::kCycleFilter: cycleFilter(); break;
    case Command::kSpeakUnderCursor: speakUnderCursor(); break;
    case Command::kToggleLowVisionProfile: toggleLowVisionProfile(); break;
    case Command::kOpenControlPage: openBrowserUI(); break;
    case Command::kQuit:
      restoreStage();
      // WM_QUIT goes to the calling thread's queue: it must be posted by
      // the window thread.
      runOnWindowThread([] { platform().PostQuitMessage(0); });
      break;
  }
}

void dispatchCommand(Command command) {
  // The lambda takes the command by value, since the task can outlive this call.
  commandTasks().start([command] { runCommand(command); });
}

void waitForDispatchedCommandsForTesting() { commandTasks().waitIdle(); }

// Asks the live bindings rather than the default table, so an identifier means what it was last
// bound to.
std::optional<Command> commandForHotkey(std::uintptr_t id) { return commandForBoundHotkey(id); }

std::optional<Command> commandForMenuItem(std::uintptr_t id) {
  for (const TrayMenuRow& row : kTrayMenu) {
    if (row.id == id && row.command) return row.command;  // separators have none
  }
  return std::nullopt;
}

std::optional<Command> commandForAction(std::string_view name) {
  for (const ActionRow& row : kActions) {
    if (row.name == name) return row.command;
  }
  return std::nullopt;
}

}  // namespace vistrel
