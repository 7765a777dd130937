// Putting windows back leaves the rest of the desktop as the person has it:
// nothing activated, nothing hidden shown again, a window minimised or
// maximised since keeps its state, and the journal holds the rectangle the
// window really took.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/app/stage_fixture.h"

namespace vistrel {
namespace {

class PutBackTest : public StageTest {
 protected:
  PutBackTest() { setConfig("smartHybrid"); }
  windowHandle stageAnother(rect bounds) {
    windowHandle other = sim.scene.addWindow(bounds, WS_THICKFRAME);
    sim.scene.setCursor({bounds.Left + 20, bounds.Top + 20});
    app.stage().toggle("fitHorizontalWidth");
    return other;
  }
  std::string logText() {
    std::ifstream in(home + "/.config/vistrel/vistrel.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

// Two windows staged, then the person works in a third: the restore puts
// both back and the third keeps the keyboard.
TEST_F(PutBackTest, ARestoreLeavesTheForegroundWindowAsItWas) {
  app.stage().toggle("fitScreen");
  windowHandle second = stageAnother(rect{500, 300, 900, 500});
  windowHandle working = sim.scene.addWindow(rect{10, 10, 200, 200}, WS_THICKFRAME);
  sim.scene.setForeground(working);
  app.stage().restore();
  EXPECT_EQ(sim.scene.windowRect(window), kWindowRect);
  EXPECT_EQ(sim.scene.windowRect(second), (rect{500, 300, 900, 500}));
  EXPECT_EQ(sim.scene.foregroundWindow(), working);
  for (const SimCall& call : moves()) {
    if (std::get<std::int64_t>(call.args[6]) != 0x44) {
      EXPECT_EQ(std::get<std::int64_t>(call.args[6]), 0x214) << call.text();
    }
  }
}

// A window changed since it was staged, by each way a put-back happens.
TEST_F(PutBackTest, AWindowChangedSinceKeepsItsState) {
  struct Case {
    const char* why;
    std::uint32_t style;
    bool visible;
  };
  for (const Case& c : {Case{"minimised", WS_THICKFRAME | WS_MINIMIZE, true},
                        Case{"maximised", WS_THICKFRAME | WS_MAXIMIZE, true}, Case{"hidden", WS_THICKFRAME, false}}) {
    // A minimised window is no toggle's target: only the restore reaches it.
    for (bool byToggle : {true, false}) {
      if (byToggle && (c.style & WS_MINIMIZE)) continue;
      SCOPED_TRACE(std::string(c.why) + (byToggle ? ", toggled back" : ", restored"));
      sim.scene.setWindowStyle(window, WS_THICKFRAME | WS_MAXIMIZEBOX);
      sim.scene.setWindowVisible(window, true);
      sim.desktop.SetWindowPos(window, kNoWindow, 100, 100, 600, 300, SWP_NOACTIVATE);
      app.stage().toggle("fitScreen");
      rect staged = *sim.scene.windowRect(window);
      sim.scene.setWindowStyle(window, c.style);
      sim.scene.setWindowVisible(window, c.visible);
      sim.scene.clearCalls();
      if (byToggle) {
        app.stage().toggle("fitScreen");  // the cursor over it still
      } else {
        app.stage().restore();
      }
      EXPECT_TRUE(moves().empty()) << "its frame now is not moved";
      EXPECT_TRUE(savedRects().empty());
      EXPECT_EQ(sim.scene.windowRect(window), staged);
      if (c.visible) {
        EXPECT_EQ(sim.scene.restoredBounds(window), kWindowRect) << "where it goes once restored";
        EXPECT_EQ(sim.desktop.GetWindowLongW(window, GWL_STYLE) & static_cast<std::int32_t>(c.style),
                  static_cast<std::int32_t>(c.style));
      } else {
        EXPECT_EQ(sim.desktop.GetWindowLongW(window, GWL_STYLE) & static_cast<std::int32_t>(WS_VISIBLE), 0)
            << "still hidden";
      }
    }
  }
  EXPECT_NE(logText().find("a staged window its program has hidden since was left as it is"), std::string::npos);
}

// A window that will not grow past 700 x 450 (WM_GETMINMAXINFO): the
// journal holds where it really is, so a start after a kill finds it there.
TEST_F(PutBackTest, TheJournalHoldsTheRectangleTheWindowTook) {
  sim.scene.setLargestSize(window, point{700, 450});
  app.stage().toggle("fitScreen");
  EXPECT_EQ(sim.scene.windowRect(window), (rect{0, 0, 700, 450}));
  std::optional<std::map<windowHandle, SavedWindow>> journal = app.settings().readStageJournal();
  ASSERT_TRUE(journal && journal->count(window));
  EXPECT_EQ(journal->at(window).staged, (rect{0, 0, 700, 450}));
  EXPECT_EQ(journal->at(window).original, kWindowRect);

  App next(Os{desktop, sim.shell, sim.magnifier, sim.clock, system});  // the run killed here
  next.start();
  EXPECT_EQ(sim.scene.windowRect(window), kWindowRect) << "put back at the next start";
  next.shutdown();
}

}  // namespace
}  // namespace vistrel
