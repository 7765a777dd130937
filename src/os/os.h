// The operating system as five interfaces, each handed to what uses it. An
// entry point builds one (Win32, or the simulated desktop) and passes it to
// the App; nothing above this folder knows which one it got.
#pragma once

#include "src/os/clock.h"
#include "src/os/desktop.h"
#include "src/os/magnifier.h"
#include "src/os/shell.h"
#include "src/os/system.h"

namespace vistrel {

struct Os {
  Desktop& desktop;
  Shell& shell;
  Magnifier& magnifier;
  Clock& clock;
  System& system;
};

}  // namespace vistrel
