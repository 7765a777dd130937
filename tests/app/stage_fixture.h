// A desktop with one 960 x 540 monitor (work area 960 x 520) and a resizable
// window at (100, 100, 700, 400) under the cursor.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "src/base/win_constants.h"
#include "tests/app_fixture.h"

namespace vistrel {

// Base for tests that need a window ready to be staged; the setup runs anew for each test.
class StageTest : public SimTest {
 protected:
  StageTest() {
    sim.scene.addMonitor(kMonitor, kWork);
    window = sim.scene.addWindow(kWindowRect, WS_THICKFRAME | WS_MAXIMIZEBOX);
    // The centre of the window.
    sim.scene.setCursor({400, 250});
    sim.scene.setForeground(window);
    magnifierReady();
  }

  // Sets all three fields at once, so leaving out the last two puts the filter back to normal and
  // turns spoken cues off.
  void setConfig(const std::string& engine, const std::string& filter = "normal", bool cues = false) {
    app.settings().updateConfig([&](StageConfig& c) {
      c.engine = engine;
      c.filter = filter;
      c.spokenCues = cues;
    });
  }
  using SimTest::setConfig;
  void setZoom(double zoom) { app.stage().setZoomForTesting(zoom); }
  // Reads the zoom from the live record, so it shows what the stage holds after limits are
  // applied.
  double zoom() { return app.stage().live().extraZoom; }
  std::string fitMode() { return std::string(app.stage().live().fitMode.text()); }
  std::map<windowHandle, rect> savedRects() { return app.stage().savedRects(); }
  std::vector<SimCall> moves() { return sim.scene.callsNamed("SetWindowPos"); }
  // A stage's move (SWP_NOZORDER | SWP_SHOWWINDOW).
  static SimCall move(windowHandle w, int x, int y, int width, int height) {
    // The expected call, for comparison with moves(); the flags are 0x4 + 0x40 = 0x44.
    return SimCall::of("SetWindowPos", w, 0, x, y, width, height, 0x44);
  }
  // A put-back (SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER).
  static SimCall moveBack(windowHandle w, int x, int y, int width, int height) {
    // Here the flags are 0x4 + 0x10 + 0x200 = 0x214.
    return SimCall::of("SetWindowPos", w, 0, x, y, width, height, 0x214);
  }
  Stage& stage() { return app.stage(); }

  static constexpr rect kMonitor{0, 0, 960, 540};
  static constexpr rect kWork{0, 0, 960, 520};
  // Edges, not a size: 600 x 300, so filling the monitor takes a factor of 1.6, limited by the
  // width.
  static constexpr rect kWindowRect{100, 100, 700, 400};
  windowHandle window{};
};

}  // namespace vistrel
