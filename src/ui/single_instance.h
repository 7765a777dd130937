// One program per user session. A second start in run mode finds the first
// one, asks it to open its control page (the person probably started it
// again to reach it) and leaves without a tray icon, server or hotkeys of
// its own. The report modes never ask.
#pragma once

#include "src/os/shell.h"

namespace vistrel {

// The mutex lives in the session's namespace ("Local\"), so each signed-in
// user of a machine has an instance of their own.
inline constexpr const char16_t* kSingleInstanceMutex = u"Local\\VistrelSingleInstance";

// Returns true for the first instance, which holds the mutex for the life of
// the process. A later one posts kOpenControlPageMessage to the first's
// hidden window (waiting up to 2 s for it to appear, in case the first is
// still starting) and returns false. If the mutex cannot be made, the
// program runs.
bool claimSingleInstance(Shell& shell);

}  // namespace vistrel
