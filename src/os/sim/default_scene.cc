/*
 * Gives a scene one monitor with a 40-pixel strip outside its work area, and a resizable
 * foreground window centred on the cursor.
 */
#include "src/base/win_constants.h"
#include "src/os/sim/sim_os.h"

namespace vistrel {

void setUpDefaultScene(SimScene& scene) {
  scene.addMonitor(rect{0, 0, 1920, 1080}, rect{0, 0, 1920, 1040});
  windowHandle editor = scene.addWindow(rect{200, 150, 1000, 750}, WS_THICKFRAME | WS_MAXIMIZEBOX);
  scene.setForeground(editor);
  scene.setCursor(point{600, 450});
}

}  // namespace vistrel
