/*
 * Drives the stage through toggle() and restore() against a simulated desktop and magnifier, then
 * checks the window moves, magnifier state, status message and spoken cues that result. A toggle
 * either resizes the target window natively, saving its old rectangle, or magnifies it optically
 * and leaves it where it is. Toggling the mode that is already on restores, while another mode
 * stages again. The simulated scene records its calls, so tests clear that record before the step
 * whose calls they compare.
 */
#include "src/app/stage.h"

#include <gtest/gtest.h>

#include <variant>
#include <vector>

#include "src/core/filters.h"
#include "tests/app/stage_fixture.h"

namespace vistrel {
namespace {

using ToggleTest = StageTest;

TEST_F(ToggleTest, NativeStageAndRestoreOfTheSameWindow) {
  setConfig("smartHybrid");
  app.stage().toggle("fitScreen");
  // move() takes a position and a size, while SavedRect holds edges: the saved {100, 100, 700,
  // 400} comes back below as a move to 100, 100 with size 600 by 300.
  EXPECT_EQ(moves(), std::vector<SimCall>{move(window, 0, 0, 960, 520)});
  EXPECT_EQ(lastMessage(), "Native instant maximize (fitScreen)");
  EXPECT_EQ(savedRects().at(window), (SavedRect{100, 100, 700, 400}));
  EXPECT_FALSE(magActive());

  sim.scene.clearCalls();
  app.stage().toggle("fitScreen");
  EXPECT_EQ(moves(), std::vector<SimCall>{move(window, 100, 100, 600, 300)});
  EXPECT_EQ(lastMessage(), "Restored native window");
  EXPECT_TRUE(savedRects().empty());
  EXPECT_EQ(sim.scene.windowRect(window), kWindowRect);
}

TEST_F(ToggleTest, TheDesktopAndTheTaskbarsAreNeverTargets) {
  // A taskbar along the bottom and the desktop behind everything, by the
  // class names Explorer gives them.
  windowHandle desktop = sim.scene.addWindow({0, 0, 960, 540}, 0);
  sim.scene.setWindowClass(desktop, u"Progman");
  windowHandle taskbar = sim.scene.addWindow({0, 500, 960, 540}, 0);
  sim.scene.setWindowClass(taskbar, u"Shell_TrayWnd");
  struct Case {
    const char* engine;
    point cursor;
    windowHandle foreground;
    // True when the window is expected to be staged in either way, natively or optically.
    bool staged;  // the Notepad-like window, through the foreground
  };
  for (const Case& c : std::vector<Case>{
           {"smartHybrid", {480, 520}, window, true},  // over the taskbar: the foreground window
           {"opticalStage", {480, 520}, window, true},
           {"smartHybrid", {900, 20}, desktop, false},  // over the desktop, which is also the foreground
           {"opticalStage", {900, 20}, taskbar, false},
       }) {
    setConfig(c.engine);
    sim.scene.setCursor(c.cursor);
    // The foreground decides each row, because the cursor is over the taskbar or the desktop in
    // all of them. In the last two rows the foreground is a shell window as well, which leaves no
    // target.
    sim.scene.setForeground(c.foreground);
    sim.scene.clearCalls();
    app.stage().toggle("fitScreen");
    bool moved = !moves().empty();
    EXPECT_EQ(moved || magActive(), c.staged) << c.engine << " " << c.cursor.X;
    for (const SimCall& call : moves())
      EXPECT_EQ(std::get<std::int64_t>(call.args[0]), static_cast<std::int64_t>(window));
    // An optical stage moves no window, so the loop above has nothing to check; the target is
    // recognised by its rectangle instead.
    if (c.staged && magActive()) {
      EXPECT_EQ(app.stage().live().targetRect, kWindowRect);
    }
    // Without this, the next row's toggle of the same mode would end the stage instead of choosing
    // a target.
    app.stage().restore();
  }
}

TEST_F(ToggleTest, TheOpticalFitUsesTheVisibleFrame) {
  // Windows 10 and 11 frames: 7 invisible pixels left, right and bottom.
  sim.scene.setInvisibleBorders(window, {7, 0, 7, 7});
  setConfig("opticalStage");
  app.stage().toggle("fitScreen");
  // The window is {100, 100, 700, 400}; taking 7 off the left, right and bottom gives 107, 693 and
  // 393, and the top stays at 100.
  EXPECT_EQ(app.stage().live().targetRect, (rect{107, 100, 693, 393}));
  app.stage().restore();
  // Where the compositor gives no frame, the window rectangle.
  sim.scene.setFrameBoundsAvailable(false);
  app.stage().toggle("fitScreen");
  EXPECT_EQ(app.stage().live().targetRect, kWindowRect);
  app.stage().restore();
}

TEST_F(ToggleTest, FullWidthKeepsTopAndHeightAndTheFirstSavedRectangle) {
  setConfig("smartHybrid");
  app.stage().toggle("fitScreen");
  app.stage().toggle("fitHorizontalWidth");  // another mode: staged again, not restored
  EXPECT_EQ(moves().back(), move(window, 0, 0, 960, 520)) << "the window's top is now the work area's";
  // The saved rectangle is still the one from before the first toggle. Had the second stage saved
  // again, restoring would return the window to 960 by 520 rather than to its original place.
  EXPECT_EQ(savedRects().at(window), (SavedRect{100, 100, 700, 400}));
  EXPECT_EQ(lastMessage(), "Native instant maximize (fitHorizontalWidth)");

  app.stage().toggle("fitHorizontalWidth");
  EXPECT_EQ(moves().back(), move(window, 100, 100, 600, 300));
  EXPECT_TRUE(savedRects().empty());
}

TEST_F(ToggleTest, FullWidthFromTheOriginalRectangle) {
  setConfig("smartHybrid");
  app.stage().toggle("fitHorizontalWidth");
  // Started from the unstaged window, only the left edge and the width change: top 100 and height
  // 300 are kept. In the test above, the same mode kept top 0 and height 520 left by fitScreen.
  EXPECT_EQ(moves(), std::vector<SimCall>{move(window, 0, 100, 960, 300)});
}

TEST_F(ToggleTest, StagesOpticallyWhenTheNativeWayIsRuledOut) {
  struct Case {
    const char* why;
    std::string engine;
    std::uint32_t style;
    double zoom;
    std::string filter;
  };
  // The last three rows use smartHybrid, so there the style, the zoom or the filter is what rules
  // out a native resize. The dialog's style contains neither WS_THICKFRAME nor WS_MAXIMIZEBOX.
  for (const Case& c : std::vector<Case>{
           {"optical engine", "opticalStage", WS_THICKFRAME, 1.0, "normal"},
           {"fixed-size dialog", "smartHybrid", 0x00C80000, 1.0, "normal"},
           {"user zoom", "smartHybrid", WS_THICKFRAME, 1.5, "normal"},
           {"filter", "smartHybrid", WS_MAXIMIZEBOX, 1.0, "grayscale"},
       }) {
    SCOPED_TRACE(c.why);
    // The previous row left an optical stage on in the same mode, and toggling it again would only
    // end it.
    app.stage().restore();
    windowHandle w = sim.scene.addWindow({100, 100, 700, 400}, c.style);
    setConfig(c.engine, c.filter);
    setZoom(c.zoom);
    sim.scene.clearCalls();
    app.stage().toggle("fitScreen");
    EXPECT_TRUE(magActive());
    EXPECT_TRUE(moves().empty());
    EXPECT_EQ(lastMessage(), "Optical Stage active (fitScreen)");
    EXPECT_EQ(sim.magnifier.magnifier().effect, colorMatrixFor(c.filter));
    // The new window is brought to the front exactly once, even though its rectangle is not
    // touched.
    EXPECT_EQ(sim.scene.callsNamed("SetForegroundWindow"), std::vector<SimCall>{SimCall::of("SetForegroundWindow", w)});
  }
}

TEST_F(ToggleTest, OpticalStageEndsWhereverTheCursorIs) {
  setConfig("opticalStage", "amberNight");
  app.stage().toggle("fitScreen");
  ASSERT_TRUE(magActive());
  // Far outside the scene, so a toggle that had to find a target under the cursor could not find
  // this window.
  sim.scene.setCursor({-5000, -5000});
  sim.scene.clearCalls();
  app.stage().toggle("fitScreen");
  EXPECT_FALSE(magActive());
  EXPECT_EQ(lastMessage(), "Restored");
  EXPECT_TRUE(sim.scene.callsNamed("WindowFromPoint").empty());
  SimMagnifier::View view = sim.magnifier.magnifier();
  EXPECT_EQ(view.factor, 1.0f);
  EXPECT_EQ(view.x, 0);
  EXPECT_EQ(view.effect, colorMatrixFor("normal"));
  // Ending the stage resets what the magnifier shows but not the user's choices: the filter, the
  // fit mode and the last target rectangle all stay as they were.
  EXPECT_EQ(config().FilterMode, "amberNight");
  EXPECT_EQ(fitMode(), "fitScreen");
  EXPECT_EQ(app.stage().live().targetRect, kWindowRect);
}

TEST_F(ToggleTest, NearlyFullScreenWindowGetsZoomTwoOnlyWithFitScreen) {
  struct Case {
    rect bounds;
    const char* mode;
    double expectedZoom;
  };
  // On a 960 by 540 monitor, a 900 by 500 window fits at min(960/900, 540/500), about 1.07, which
  // would hardly magnify, so the zoom goes to 2. A 500 by 400 window gives min(1.92, 1.35) = 1.35
  // and keeps zoom 1.
  for (const Case& c : std::vector<Case>{
           {{0, 0, 900, 500}, "fitScreen", 2.0},           // factor about 1.07
           {{0, 0, 500, 400}, "fitScreen", 1.0},           // factor 1.35 exactly
           {{0, 0, 900, 500}, "fitHorizontalWidth", 1.0},  // never raised
           {{0, 0, 900, 500}, "someOtherMode", 1.0},       // needs exactly fitScreen
       }) {
    app.stage().restore();
    setConfig("opticalStage");
    windowHandle w = sim.scene.addWindow(c.bounds, WS_THICKFRAME);
    sim.scene.setCursor({c.bounds.Left + 5, c.bounds.Top + 5});
    app.stage().toggle(c.mode);
    EXPECT_EQ(zoom(), c.expectedZoom) << c.mode << " " << w;
  }
}

TEST_F(ToggleTest, OtherModeDuringOpticalStageRetargetsOrStagesNatively) {
  setConfig("opticalStage");
  app.stage().toggle("fitScreen");
  app.stage().toggle("fitHorizontalWidth");
  EXPECT_TRUE(magActive());
  EXPECT_EQ(lastMessage(), "Optical Stage active (fitHorizontalWidth)");

  // Now the engine allows a native stage: the window is resized and the
  // optical stage stays on with its old rectangles.
  app.stage().restore();
  app.stage().toggle("fitScreen");
  setConfig("smartHybrid");
  // Native staging needs a zoom of 1 as well as the smartHybrid engine.
  setZoom(1.0);
  app.stage().toggle("fitHorizontalWidth");
  EXPECT_TRUE(magActive());
  EXPECT_EQ(lastMessage(), "Native instant maximize (fitHorizontalWidth)");
  // The native resize saved the window's rectangle while the optical stage was still on, so both
  // now have something to undo.
  EXPECT_EQ(savedRects().size(), 1u);

  app.stage().toggle("fitHorizontalWidth");  // the optical stage's mode now: ends both
  EXPECT_FALSE(magActive());
  EXPECT_TRUE(savedRects().empty());
  EXPECT_EQ(sim.scene.windowRect(window), kWindowRect);
}

TEST_F(ToggleTest, SavedWindowStagedOpticallyIsPutBackByRestore) {
  setConfig("smartHybrid");
  app.stage().toggle("fitScreen");
  // A zoom other than 1 forces the next toggle to stage optically, on top of the native resize
  // already made.
  setZoom(1.5);
  app.stage().toggle("fitHorizontalWidth");
  EXPECT_TRUE(magActive());
  // The optical stage keeps the rectangle saved by the native one; restore() needs it to put the
  // window back.
  EXPECT_EQ(savedRects().size(), 1u);
  app.stage().restore();
  EXPECT_EQ(sim.scene.windowRect(window), kWindowRect);
}

TEST_F(ToggleTest, RestoreWithNothingStagedCallsNoWindows) {
  sim.scene.clearCalls();
  app.stage().restore();
  // Restoring is harmless when nothing is on: it still reports "Restored", but makes no window or
  // magnifier call.
  EXPECT_TRUE(sim.scene.calls().empty());
  EXPECT_EQ(lastMessage(), "Restored");
  EXPECT_EQ(zoom(), 1.0);
}

TEST_F(ToggleTest, TargetFallsBackToTheForegroundWindow) {
  setConfig("smartHybrid");
  windowHandle hidden = sim.scene.addWindow({0, 0, 960, 540}, 0);
  RecordingFront front;
  // The attached front reports this screen-sized window as the program's own, so it must be passed
  // over although it lies under the cursor.
  front.window = hidden;
  app.attachFront(&front);
  app.stage().toggle("fitScreen");  // the cursor is over the program's own window
  EXPECT_EQ(moves(), std::vector<SimCall>{move(window, 0, 0, 960, 520)});

  sim.scene.closeWindow(hidden);
  sim.scene.setCursor({5000, 5000});  // over nothing
  // The foreground window is the target again and is already staged in this mode, so this toggle
  // restores it and empties the saved rectangles.
  app.stage().toggle("fitScreen");
  EXPECT_TRUE(savedRects().empty());
  // The front is a local of this test while the app belongs to the fixture and outlives it, so the
  // pointer must be cleared before the test returns.
  app.attachFront(nullptr);
}

TEST_F(ToggleTest, ChildWindowStagesItsTopLevelWindow) {
  setConfig("smartHybrid");
  sim.scene.addWindow({300, 200, 400, 300}, 0, window);
  // Inside the child, which spans 300 to 400 across and 200 to 300 down. The move below must still
  // name the parent, not the child.
  sim.scene.setCursor({350, 250});
  app.stage().toggle("fitScreen");
  EXPECT_EQ(moves(), std::vector<SimCall>{move(window, 0, 0, 960, 520)});
}

TEST_F(ToggleTest, NoTargetChangesNothing) {
  sim.scene.closeWindow(window);
  sim.scene.clearCalls();
  app.stage().toggle("fitScreen");
  // With no window to act on, the toggle leaves even the status message at its initial value.
  EXPECT_EQ(lastMessage(), "Ready");
  EXPECT_TRUE(sim.scene.callsNamed("SetForegroundWindow").empty());
}

TEST_F(ToggleTest, ClosedWindowIsDroppedAtRestore) {
  setConfig("smartHybrid");
  app.stage().toggle("fitScreen");
  sim.scene.closeWindow(window);
  app.stage().restore();
  // The entry goes although its window can no longer be moved back, so no stale handle stays
  // behind.
  EXPECT_TRUE(savedRects().empty());
}

TEST_F(ToggleTest, WithNoMagnifierNoOpticalStageIsRecorded) {
  std::string log = installRecorder("powershell");
  setConfig("opticalStage", "yellowOnBlack", true);
  // Set before the view initializes, so that initialization already finds no magnifier. The calls
  // made by that attempt are cleared below, and the final check covers the toggle alone.
  sim.magnifier.setMagnifierAvailable(false);
  app.view().initializeOnThisThread();
  sim.scene.clearCalls();
  app.stage().toggle("fitScreen");
  EXPECT_FALSE(magActive());
  EXPECT_EQ(lastMessage(), "Magnifier unavailable");
  EXPECT_EQ(recorded(log, "VL_SAY="), std::vector<std::string>{"Magnifier unavailable"});
  EXPECT_TRUE(sim.scene.callsStartingWith("Mag").empty());
}

TEST_F(ToggleTest, SpokenCuesFollowTheOutcome) {
  std::string log = installRecorder("powershell");
  setConfig("smartHybrid", "normal", true);
  auto step = [this](auto action) {
    action();
    app.waitIdleForTesting();  // keeps the cues in order
  };
  step([this] { app.stage().toggle("fitScreen"); });
  step([this] { app.stage().toggle("fitScreen"); });
  step([this] { app.stage().toggle("fitHorizontalWidth"); });
  step([this] { app.stage().restore(); });
  setConfig("opticalStage", "normal", true);
  step([this] { app.stage().toggle("fitScreen"); });
  // Changing mode during an optical stage speaks the new stage's cue with no "Restored" in
  // between, so the six steps give exactly six cues.
  step([this] { app.stage().toggle("fitHorizontalWidth"); });
  EXPECT_EQ(recorded(log, "VL_SAY="),
            (std::vector<std::string>{"Full screen", "Restored", "Horizontal width maximized", "Restored",
                                      "Optical full screen stage", "Optical horizontal width stage"}));
}

TEST_F(ToggleTest, CuesOffSpeakNothing) {
  std::string log = installRecorder("powershell");
  // The configuration is left as the fixture made it, without the third setConfig() argument that
  // the tests above pass as true to hear cues.
  app.stage().toggle("fitScreen");
  app.stage().restore();
  EXPECT_TRUE(recorded(log, "END").empty());
}

}  // namespace
}  // namespace vistrel
