// The stage's desktop with the Ui over the App, its hidden window made on
// the test's thread, which is then the window thread.
#pragma once

#include "src/ui/ui.h"
#include "tests/app/stage_fixture.h"

namespace vistrel {

class UiTest : public StageTest {
 protected:
  UiTest() { hidden = ui.createWindow(); }
  // The App's threads end while the Ui they may call on still stands.
  ~UiTest() override { app.shutdown(); }

  // Handles the queued messages as the loop would, on this thread.
  void pump() {
    msg message;
    while (sim.shell.pendingMessages() > 0 && sim.shell.GetMessageW(&message, kNoWindow, 0, 0) > 0) {
      sim.shell.DispatchMessageW(message);
    }
  }

  Ui ui{app};
  HiddenWindow hidden;
};

}  // namespace vistrel
