#include "src/commands/command.h"

#include "src/commands/command_table.h"
#include "src/control/browser.h"
#include "src/platform/platform.h"
#include "src/speech/speech.h"
#include "src/stage/stage_state.h"
#include "src/stage/toggle.h"
#include "src/stage/zoom.h"
#include "src/vision/filters.h"
#include "src/vision/profiles.h"

namespace vistrel {
namespace {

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
      platform().PostQuitMessage(0);
      break;
  }
}

std::optional<Command> commandForHotkey(std::uintptr_t id) {
  for (const HotkeyRow& row : kHotkeys) {
    if (static_cast<std::uintptr_t>(row.id) == id) return row.command;
  }
  return std::nullopt;
}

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
