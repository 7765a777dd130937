// The hidden top-level window's names: the target of the global hotkeys, the
// tray icon's messages, the tray menu's commands and the program's own
// messages (src/ui/ui.h handles them).
#pragma once

#include <cstdint>

#include "src/base/win_types.h"

namespace vistrel {

// The hidden window's class; a second start of the program finds the first
// one's window by it.
inline constexpr const char16_t* kHiddenWindowClass = u"VistrelHiddenWindow";
// The program's icon in its resources (resources/vistrel.rc).
inline constexpr std::uintptr_t kProgramIconId = 1;

struct HiddenWindow {
  windowHandle window{};
  iconHandle icon{};  // the program's own icon, shared with the tray icon
};

}  // namespace vistrel
