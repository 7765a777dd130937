// A whole simulated Windows: the scene and the five interfaces over it.
// The host program runs on one (default_scene.cc sets up its desktop);
// tests build their own and hand os() to the App, wrapped where they
// inject faults.
#pragma once

#include "src/os/os.h"
#include "src/os/sim/sim_clock.h"
#include "src/os/sim/sim_desktop.h"
#include "src/os/sim/sim_magnifier.h"
#include "src/os/sim/sim_scene.h"
#include "src/os/sim/sim_shell.h"
#include "src/os/sim/sim_system.h"

namespace vistrel {

struct SimOs {
  SimScene scene;
  SimDesktop desktop{scene};
  SimShell shell{scene};
  SimMagnifier magnifier{scene};
  SimClock clock{scene};
  SimSystem system{scene};

  Os os() { return Os{desktop, shell, magnifier, clock, system}; }
};

// The host program's desktop: one 1920 x 1080 monitor with a taskbar, and an
// ordinary resizable window under the cursor, so every command has something
// to act on.
void setUpDefaultScene(SimScene& scene);

}  // namespace vistrel
