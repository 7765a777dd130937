// A desktop with one 960 x 540 monitor (work area 960 x 520) and a resizable
// window at (100, 100, 700, 400) under the cursor.
#pragma once

#include "src/platform/win_constants.h"
#include "tests/sim_fixture.h"

namespace vistrel {

// The constructor makes the magnifier ready on the test's own thread, so optical calls run at once
// and can be checked straight after a toggle.
class StageTest : public SimTest {
 protected:
  StageTest() {
    sim.addMonitor(kMonitor, kWork);
    window = sim.addWindow(kWindowRect, WS_THICKFRAME | WS_MAXIMIZEBOX);
    sim.setCursor({400, 250});
    sim.setForeground(window);
    magnifierReady();
  }

  // Sets all three values on each call: leaving out an argument puts the filter back to "normal"
  // and turns the cues off.
  void setConfig(const std::string& engine, const std::string& filter = "normal", bool cues = false) {
    MutexLock lock(g_stage.mutex);
    g_stage.config.EngineMode = engine;
    g_stage.config.FilterMode = filter;
    g_stage.config.SpokenCues = cues;
  }
  void setZoom(double zoom) {
    MutexLock lock(g_stage.mutex);
    g_stage.extraZoom = zoom;
  }
  std::string lastMessage() {
    MutexLock lock(g_stage.mutex);
    return g_stage.lastMessage;
  }
  bool magActive() {
    MutexLock lock(g_stage.mutex);
    return g_stage.magActive;
  }
  double zoom() {
    MutexLock lock(g_stage.mutex);
    return g_stage.extraZoom;
  }
  // Returns a copy, so a test can inspect it without holding the mutex.
  std::map<windowHandle, SavedRect> savedRects() {
    MutexLock lock(g_stage.mutex);
    return g_stage.savedRects;
  }
  std::vector<std::string> moves() { return sim.callsStartingWith("SetWindowPos"); }
  // Builds the log entry expected for a move. It takes width and height, not edges: kWindowRect is
  // 600 by 300 here.
  std::string move(windowHandle w, int x, int y, int width, int height) {
    return "SetWindowPos(" + std::to_string(w) + ", 0, " + std::to_string(x) + ", " + std::to_string(y) + ", " +
           std::to_string(width) + ", " + std::to_string(height) + ", 0x44)";
  }

  static constexpr rect kMonitor{0, 0, 960, 540};
  // 20 pixels shorter than the monitor, so a height of 520 or 540 tells which of the two
  // rectangles a stage used.
  static constexpr rect kWork{0, 0, 960, 520};
  static constexpr rect kWindowRect{100, 100, 700, 400};
  windowHandle window = 0;
};

}  // namespace vistrel
