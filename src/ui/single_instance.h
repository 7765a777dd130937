// One program per user session. A second start in run mode finds the first
// one, asks it to open its control page (the person probably started it
// again to reach it) and leaves without a tray icon, server or hotkeys of
// its own. A second start made by the sign-in shortcut (-background) asks
// nothing: nobody is there to want the page. The report modes never ask.
#pragma once

#include <chrono>

#include "src/os/shell.h"

namespace vistrel {

// The mutex lives in a namespace of the session's (Shell::CreateMutexW), so
// each signed-in user of a machine has an instance of their own.
inline constexpr const char16_t* kSingleInstanceMutex = u"VistrelSingleInstance";

enum class InstanceClaim {
  kFirst,           // this one holds the mutex for the life of the process
  kAnotherRuns,     // the first one was asked to open its page: leave
  kHeldByNoWindow,  // the name is held but no window of the program answers
};
// A later start posts kOpenControlPageMessage to the first's hidden window,
// waiting up to readyLimit for it to appear: the first makes it once it is
// ready, which at a cold sign-in can take long. When no window answers, the
// name is held by something that is not a running Vistrel (a process that
// took the name first): the program runs all the same, rather than never
// starting with no sign. If the mutex cannot be made, the program runs.
inline constexpr std::chrono::seconds kFirstInstanceReadyLimit{30};
// What a later start asks of the first once it has found it.
enum class SecondStartAsks { kOpenPage, kNothing };
InstanceClaim claimSingleInstance(Shell& shell, std::chrono::milliseconds readyLimit = kFirstInstanceReadyLimit,
                                  SecondStartAsks asks = SecondStartAsks::kOpenPage);

}  // namespace vistrel
