#include "src/ui/esc_hotkey.h"

#include "src/core/command_table.h"

namespace vistrel {

void EscHotkey::sync(windowHandle window, bool opticalStageOn) {
  if (opticalStageOn && !registered_) {
    registered_ = shell_.RegisterHotKey(window, kEscHotkey.id, kEscHotkey.modifiers, kEscHotkey.key);
  } else if (!opticalStageOn && registered_) {
    shell_.UnregisterHotKey(window, kEscHotkeyId);
    registered_ = false;
  }
}

}  // namespace vistrel
