// Where the text caret and the keyboard focus are, for the view to follow.
// Classic controls show their caret to GetGUIThreadInfo; programs that draw
// their own caret announce it through the accessibility events that screen
// readers and magnifiers listen to (EVENT_OBJECT_LOCATIONCHANGE for
// OBJID_CARET), and so does every focus change (EVENT_OBJECT_FOCUS). Both
// hooks are out of context and live on the view thread, which retrieves
// messages while it waits so that they run. Everything here runs on the
// magnifier's thread only.
#pragma once

#include <optional>

#include "src/platform/types.h"

namespace vistrel {

// Installs the two event hooks (if not yet) / removes them. They are held
// only while an optical stage follows the caret: every location change in
// the session reaches a hook.
void startFocusEvents();
void stopFocusEvents();

// The foreground thread's caret, in screen coordinates; without one, a
// caret the last event reported; without that, the focused control's
// rectangle; or nothing.
std::optional<rect> readFocusArea();

}  // namespace vistrel
