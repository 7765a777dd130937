// The desktop the host program runs on: one 1920 x 1080 monitor with a
// taskbar, and an ordinary resizable window under the cursor, so every
// command has something to act on.
#include "src/platform/sim/sim_desktop.h"
#include "src/platform/win_constants.h"

namespace vistrel {

Platform& defaultPlatform() {
  static SimDesktop* desktop = [] {
    auto* d = new SimDesktop();  // lives as long as the process
    d->addMonitor(rect{0, 0, 1920, 1080}, rect{0, 0, 1920, 1040});
    windowHandle editor = d->addWindow(rect{200, 150, 1000, 750}, WS_THICKFRAME | WS_MAXIMIZEBOX);
    d->setForeground(editor);
    d->setCursor(point{600, 450});
    return d;
  }();
  return *desktop;
}

}  // namespace vistrel
