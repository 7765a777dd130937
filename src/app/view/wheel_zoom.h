// Ctrl+Alt and the mouse wheel zoom an optical stage, as the zoom keys do.
// The mouse hook (src/app/view/pointer_hook.h) hands every wheel turn here on its
// own thread and must answer at once, so this only reads the key state and
// the setting, adds up the turn and hands whole steps to the action workers.
#pragma once

#include <cstdint>
#include <functional>

#include "src/app/settings/settings.h"
#include "src/core/command.h"
#include "src/os/desktop.h"

namespace vistrel {

class WheelZoom {
 public:
  // post runs a command in the background and returns at once.
  WheelZoom(Desktop& desktop, SettingsStore& settings, std::function<void(Command)> post)
      : desktop_(desktop), settings_(settings), post_(std::move(post)) {}

  // One wheel turn (WHEEL_DELTA a notch; a high-resolution wheel turns by
  // less). Returns whether the turn was for the zoom, so that no program
  // sees it. The mouse hook's thread only.
  bool onWheel(std::int32_t delta);

 private:
  bool modifiersHeld();

  Desktop& desktop_;
  SettingsStore& settings_;
  std::function<void(Command)> post_;
  std::int32_t pending_ = 0;  // turned so far towards the next step, signed
};

}  // namespace vistrel
