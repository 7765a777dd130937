/*
 * Checks how toggleStage and restoreStage choose and undo a stage. A native stage moves the window
 * itself and keeps its old rectangle in savedRects; an optical one leaves the window alone,
 * magnifies the screen and sets magActive. Repeating the active mode ends the stage, while another
 * mode stages again. The tests set the engine, filter and zoom first, since these decide between
 * the two ways, then compare the recorded moves, the magnifier's view and the last message.
 */
#include "src/stage/toggle.h"

#include <gtest/gtest.h>

#include "src/vision/filters.h"
#include "tests/stage/stage_fixture.h"

namespace vistrel {
namespace {

using ToggleTest = StageTest;

TEST_F(ToggleTest, NativeStageAndRestoreOfTheSameWindow) {
  setConfig("smartHybrid");
  toggleStage("fitScreen");
  // The target is the work area, so the height is 520 and not the monitor's 540.
  EXPECT_EQ(moves(), std::vector<std::string>{move(window, 0, 0, 960, 520)});
  EXPECT_EQ(lastMessage(), "Native instant maximize (fitScreen)");
  EXPECT_EQ(savedRects().at(window), (SavedRect{100, 100, 700, 400}));
  EXPECT_FALSE(magActive());

  sim.clearCalls();
  toggleStage("fitScreen");
  // The saved edges (100, 100, 700, 400) turn into a size again: 700 - 100 = 600 wide and 400 -
  // 100 = 300 high.
  EXPECT_EQ(moves(), std::vector<std::string>{move(window, 100, 100, 600, 300)});
  EXPECT_EQ(lastMessage(), "Restored native window");
  EXPECT_TRUE(savedRects().empty());
  EXPECT_EQ(sim.windowRect(window), kWindowRect);
}

TEST_F(ToggleTest, FullWidthKeepsTopAndHeightAndTheFirstSavedRectangle) {
  setConfig("smartHybrid");
  toggleStage("fitScreen");
  toggleStage("fitHorizontalWidth");  // another mode: staged again, not restored
  EXPECT_EQ(moves().back(), move(window, 0, 0, 960, 520)) << "the window's top is now the work area's";
  // The second stage must not overwrite the entry with the already enlarged rectangle, or a
  // restore could no longer find the original one.
  EXPECT_EQ(savedRects().at(window), (SavedRect{100, 100, 700, 400}));
  EXPECT_EQ(lastMessage(), "Native instant maximize (fitHorizontalWidth)");

  toggleStage("fitHorizontalWidth");
  EXPECT_EQ(moves().back(), move(window, 100, 100, 600, 300));
  EXPECT_TRUE(savedRects().empty());
}

TEST_F(ToggleTest, FullWidthFromTheOriginalRectangle) {
  setConfig("smartHybrid");
  toggleStage("fitHorizontalWidth");
  // Only the horizontal extent changes: top 100 and height 300 stay, while the width becomes 960.
  EXPECT_EQ(moves(), std::vector<std::string>{move(window, 0, 100, 960, 300)});
}

TEST_F(ToggleTest, StagesOpticallyWhenTheNativeWayIsRuledOut) {
  struct Case {
    const char* why;
    std::string engine;
    std::uint32_t style;
    double zoom;
    std::string filter;
  };
  // Each row has one reason against the native way. The dialog's style 0x00C80000 holds a caption
  // and system menu, but neither WS_THICKFRAME nor WS_MAXIMIZEBOX.
  for (const Case& c : std::vector<Case>{
           {"optical engine", "opticalStage", WS_THICKFRAME, 1.0, "normal"},
           {"fixed-size dialog", "smartHybrid", 0x00C80000, 1.0, "normal"},
           {"user zoom", "smartHybrid", WS_THICKFRAME, 1.5, "normal"},
           {"filter", "smartHybrid", WS_MAXIMIZEBOX, 1.0, "grayscale"},
       }) {
    SCOPED_TRACE(c.why);
    // Ends the previous row's optical stage, which the toggle would otherwise switch off. It also
    // sets the zoom back to 1.0, so it has to come before setZoom.
    restoreStage();
    // Lies exactly over the windows added before it. As the newest it is the one found under the
    // cursor, which the foreground call below confirms.
    windowHandle w = sim.addWindow({100, 100, 700, 400}, c.style);
    setConfig(c.engine, c.filter);
    setZoom(c.zoom);
    sim.clearCalls();
    toggleStage("fitScreen");
    EXPECT_TRUE(magActive());
    EXPECT_TRUE(moves().empty());
    EXPECT_EQ(lastMessage(), "Optical Stage active (fitScreen)");
    EXPECT_EQ(sim.magnifier().effect, colorMatrixFor(c.filter));
    EXPECT_EQ(sim.callsStartingWith("SetForegroundWindow"),
              std::vector<std::string>{"SetForegroundWindow(" + std::to_string(w) + ")"});
  }
}

TEST_F(ToggleTest, OpticalStageEndsWhereverTheCursorIs) {
  setConfig("opticalStage", "amberNight");
  toggleStage("fitScreen");
  ASSERT_TRUE(magActive());
  // A point over no window. Ending an optical stage must not depend on finding a target, so
  // WindowFromPoint is not even asked.
  sim.setCursor({-5000, -5000});
  sim.clearCalls();
  toggleStage("fitScreen");
  EXPECT_FALSE(magActive());
  EXPECT_EQ(lastMessage(), "Restored");
  EXPECT_TRUE(sim.callsStartingWith("WindowFromPoint").empty());
  SimDesktop::MagnifierView view = sim.magnifier();
  EXPECT_EQ(view.factor, 1.0f);
  EXPECT_EQ(view.x, 0);
  EXPECT_EQ(view.effect, colorMatrixFor("normal"));
  MutexLock lock(g_stage.mutex);
  // Only the screen's colours go back to normal. The chosen filter, the fit mode and the target
  // rectangle keep their values after the stage ends.
  EXPECT_EQ(g_stage.config.FilterMode, "amberNight");
  EXPECT_EQ(g_stage.fitMode, "fitScreen");
  EXPECT_EQ(g_stage.targetRect, kWindowRect);
}

TEST_F(ToggleTest, NearlyFullScreenWindowGetsZoomTwoOnlyWithFitScreen) {
  struct Case {
    rect bounds;
    const char* mode;
    double expectedZoom;
  };
  // The factor is the smaller of the two monitor ratios. For 900 by 500 these are 960/900 = 1.07
  // and 540/500 = 1.08; for 500 by 400 they are 1.92 and 1.35, and at 1.35 the zoom is no longer
  // raised.
  for (const Case& c : std::vector<Case>{
           {{0, 0, 900, 500}, "fitScreen", 2.0},           // factor about 1.07
           {{0, 0, 500, 400}, "fitScreen", 1.0},           // factor 1.35 exactly
           {{0, 0, 900, 500}, "fitHorizontalWidth", 1.0},  // never raised
           {{0, 0, 900, 500}, "someOtherMode", 1.0},       // needs exactly fitScreen
       }) {
    // Resets the zoom as well, so the 2.0 of the first row cannot carry over into the next.
    restoreStage();
    setConfig("opticalStage");
    windowHandle w = sim.addWindow(c.bounds, WS_THICKFRAME);
    sim.setCursor({c.bounds.Left + 5, c.bounds.Top + 5});
    toggleStage(c.mode);
    EXPECT_EQ(zoom(), c.expectedZoom) << c.mode << " " << w;
  }
}

TEST_F(ToggleTest, OtherModeDuringOpticalStageRetargetsOrStagesNatively) {
  setConfig("opticalStage");
  toggleStage("fitScreen");
  toggleStage("fitHorizontalWidth");
  EXPECT_TRUE(magActive());
  EXPECT_EQ(lastMessage(), "Optical Stage active (fitHorizontalWidth)");

  // Now the engine allows a native stage: the window is resized and the
  // optical stage stays on with its old rectangles.
  restoreStage();
  toggleStage("fitScreen");
  setConfig("smartHybrid");
  // A zoom above 1.0 would by itself rule out the native stage this step needs.
  setZoom(1.0);
  toggleStage("fitHorizontalWidth");
  EXPECT_TRUE(magActive());
  EXPECT_EQ(lastMessage(), "Native instant maximize (fitHorizontalWidth)");
  EXPECT_EQ(savedRects().size(), 1u);

  // The native stage also recorded its mode, so this toggle counts as a repeat. It ends the
  // optical stage and puts the resized window back.
  toggleStage("fitHorizontalWidth");  // the optical stage's mode now: ends both
  EXPECT_FALSE(magActive());
  EXPECT_TRUE(savedRects().empty());
  EXPECT_EQ(sim.windowRect(window), kWindowRect);
}

TEST_F(ToggleTest, SavedWindowStagedOpticallyIsPutBackByRestore) {
  setConfig("smartHybrid");
  toggleStage("fitScreen");
  // The zoom forces the next stage to be optical while the window is still enlarged by the native
  // one. The saved rectangle must survive this, so that a single restore undoes both.
  setZoom(1.5);
  toggleStage("fitHorizontalWidth");
  EXPECT_TRUE(magActive());
  EXPECT_EQ(savedRects().size(), 1u);
  restoreStage();
  EXPECT_EQ(sim.windowRect(window), kWindowRect);
}

TEST_F(ToggleTest, RestoreWithNothingStagedCallsNoWindows) {
  sim.clearCalls();
  restoreStage();
  // The state is still reset and the message set, but no window or magnifier call is made.
  EXPECT_TRUE(sim.calls().empty());
  EXPECT_EQ(lastMessage(), "Restored");
  EXPECT_EQ(zoom(), 1.0);
}

TEST_F(ToggleTest, TargetFallsBackToTheForegroundWindow) {
  setConfig("smartHybrid");
  // Covers the whole monitor and is the newest window, so the cursor at (400, 250) is over it.
  windowHandle hidden = sim.addWindow({0, 0, 960, 540}, 0);
  g_stage.hiddenWindow = hidden;
  toggleStage("fitScreen");  // the cursor is over the program's own window
  EXPECT_EQ(moves(), std::vector<std::string>{move(window, 0, 0, 960, 520)});

  sim.closeWindow(hidden);
  sim.setCursor({5000, 5000});  // over nothing
  // The foreground window is the target again, and repeating its mode restores it.
  toggleStage("fitScreen");
  EXPECT_TRUE(savedRects().empty());
}

TEST_F(ToggleTest, ChildWindowStagesItsTopLevelWindow) {
  setConfig("smartHybrid");
  sim.addWindow({300, 200, 400, 300}, 0, window);
  // Inside the child, yet the move below names the top-level window and uses its size.
  sim.setCursor({350, 250});
  toggleStage("fitScreen");
  EXPECT_EQ(moves(), std::vector<std::string>{move(window, 0, 0, 960, 520)});
}

TEST_F(ToggleTest, NoTargetChangesNothing) {
  // The same window was under the cursor and in the foreground, so closing it removes the fallback
  // too.
  sim.closeWindow(window);
  sim.clearCalls();
  toggleStage("fitScreen");
  EXPECT_EQ(lastMessage(), "Ready");
  EXPECT_TRUE(sim.callsStartingWith("SetForegroundWindow").empty());
}

TEST_F(ToggleTest, ClosedWindowIsDroppedAtRestore) {
  setConfig("smartHybrid");
  toggleStage("fitScreen");
  sim.closeWindow(window);
  restoreStage();
  // A closed window can no longer be moved, but its entry goes all the same, leaving no dead
  // handle behind.
  EXPECT_TRUE(savedRects().empty());
}

TEST_F(ToggleTest, MagnifierNotReadyStillRecordsTheStage) {
  // The stage is tracked in the state as usual; only the calls to the magnifier are left out, both
  // when staging and when restoring.
  g_stage.magReady = false;
  sim.clearCalls();
  toggleStage("fitScreen");
  EXPECT_TRUE(magActive());
  restoreStage();
  EXPECT_TRUE(sim.callsStartingWith("Mag").empty());
}

TEST_F(ToggleTest, SpokenCuesFollowTheOutcome) {
  std::string log = installRecorder("powershell");
  setConfig("smartHybrid", "normal", true);
  // Each cue is spoken by a separate run of the recorder, and runs side by side could log in
  // either order.
  auto step = [](auto action) {
    action();
    waitForSpeechTasksForTesting();  // keeps the cues in order
  };
  step([] { toggleStage("fitScreen"); });
  step([] { toggleStage("fitScreen"); });
  step([] { toggleStage("fitHorizontalWidth"); });
  step([] { restoreStage(); });
  setConfig("opticalStage", "normal", true);
  step([] { toggleStage("fitScreen"); });
  // Changing the mode during an optical stage announces the new stage, with no "Restored" in
  // between.
  step([] { toggleStage("fitHorizontalWidth"); });
  EXPECT_EQ(recorded(log, "VL_SAY="),
            (std::vector<std::string>{"Full screen", "Restored", "Horizontal width maximized", "Restored",
                                      "Optical full screen stage", "Optical horizontal width stage"}));
}

TEST_F(ToggleTest, CuesOffSpeakNothing) {
  std::string log = installRecorder("powershell");
  toggleStage("fitScreen");
  restoreStage();
  // The recorder writes END once per run, so an empty list means that it was never started, not
  // merely that it was given no text.
  EXPECT_TRUE(recorded(log, "END").empty());
}

}  // namespace
}  // namespace vistrel
