#include "src/app/stage/stage.h"

#include <gtest/gtest.h>

#include <variant>
#include <vector>

#include "src/core/check_window_class.h"
#include "src/core/filters.h"
#include "src/core/status_codec.h"
#include "tests/app/stage_fixture.h"

namespace vistrel {
namespace {

using ToggleTest = StageTest;

TEST_F(ToggleTest, NativeStageAndRestoreOfTheSameWindow) {
  setConfig("smartHybrid");
  app.stage().toggle("fitScreen");
  EXPECT_EQ(moves(), std::vector<SimCall>{move(window, 0, 0, 960, 520)});
  EXPECT_EQ(lastMessage(), "Resized to fill the screen");
  EXPECT_EQ(savedRects().at(window), (rect{100, 100, 700, 400}));
  EXPECT_FALSE(magActive());

  sim.scene.clearCalls();
  app.stage().toggle("fitScreen");
  EXPECT_EQ(moves(), std::vector<SimCall>{moveBack(window, 100, 100, 600, 300)});
  EXPECT_EQ(lastMessage(), "Window put back");
  EXPECT_TRUE(savedRects().empty());
  EXPECT_EQ(sim.scene.windowRect(window), kWindowRect);
}

// A cloaked window (on another virtual desktop, or the Start menu while
// hidden) is no target: the foreground window is staged instead, and a
// cloaked foreground window leaves nothing staged.
TEST_F(ToggleTest, CloakedWindowsAreNeverTargets) {
  setConfig("smartHybrid");
  windowHandle cloaked = sim.scene.addWindow({0, 0, 960, 520}, WS_THICKFRAME);  // on top, under the cursor
  sim.scene.setCloaked(cloaked, 2);                                             // DWM_CLOAKED_SHELL
  app.stage().toggle("fitScreen");
  EXPECT_EQ(moves(), std::vector<SimCall>{move(window, 0, 0, 960, 520)});
  app.stage().restore();
  sim.scene.setForeground(cloaked);
  sim.scene.clearCalls();
  setConfig("opticalStage");
  app.stage().toggle("fitScreen");
  EXPECT_TRUE(moves().empty());
  EXPECT_FALSE(magActive());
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
    sim.scene.setForeground(c.foreground);
    sim.scene.clearCalls();
    app.stage().toggle("fitScreen");
    bool moved = !moves().empty();
    EXPECT_EQ(moved || magActive(), c.staged) << c.engine << " " << c.cursor.X;
    for (const SimCall& call : moves())
      EXPECT_EQ(std::get<std::int64_t>(call.args[0]), static_cast<std::int64_t>(window));
    if (c.staged && magActive()) {
      EXPECT_EQ(app.stage().live().targetRect, kWindowRect);
    }
    app.stage().restore();
  }
}

// "Check this PC"'s window stays on top while it is checked: a stage asked
// for meanwhile takes the foreground window, never the check's, natively or
// under a magnified view.
TEST_F(ToggleTest, TheCheckWindowIsNeverATarget) {
  windowHandle checks = sim.scene.addWindow({200, 150, 680, 470}, WS_THICKFRAME);  // on top, under the cursor
  sim.scene.setWindowClass(checks, std::u16string(kCheckWindowClass));
  struct Case {
    const char* engine;
    windowHandle foreground;
    bool staged;  // the window beneath, through the foreground
  };
  for (const Case& c : std::vector<Case>{{"smartHybrid", window, true},
                                         {"opticalStage", window, true},
                                         {"smartHybrid", checks, false},
                                         {"opticalStage", checks, false}}) {
    setConfig(c.engine);
    sim.scene.setForeground(c.foreground);
    sim.scene.clearCalls();
    app.stage().toggle("fitScreen");
    EXPECT_EQ(!moves().empty() || magActive(), c.staged) << c.engine;
    for (const SimCall& call : moves())
      EXPECT_EQ(std::get<std::int64_t>(call.args[0]), static_cast<std::int64_t>(window)) << c.engine;
    if (magActive()) {
      EXPECT_EQ(app.stage().live().targetWindow, window) << c.engine;
    }
    app.stage().restore();
  }
}

// An optical stage is said to be on (the status's magActive, the message)
// only once the magnifier took its first view: never while another
// magnifier refuses it, nor while the magnifier hangs in the call; a view
// taken late puts it on then.
TEST_F(ToggleTest, AStageIsOnOnlyOnceTheMagnifierTookItsView) {
  struct Case {
    const char* name;
    bool hang;  // else refused
    const char* messageMeanwhile;
    bool onOnceFree;
  };
  for (const Case& c : std::vector<Case>{{"refused", false, "Magnifier unavailable: resized instead", false},
                                         {"hung", true, "Ready", true}}) {
    HangingMagnifier magnifier{sim.magnifier};
    App other{Os{desktop, sim.shell, magnifier, sim.clock, system}};
    other.startViewForTesting();
    other.settings().updateConfig([](StageConfig& config) { config.engine = Engine::kOpticalStage; });
    if (c.hang) magnifier.hangTransforms();
    sim.magnifier.setTransformRefused(!c.hang);
    other.stage().toggle("fitScreen");  // waits for the first view at most Stage::kFirstViewWait
    StatusInputs meanwhile = other.statusInputs();
    EXPECT_FALSE(meanwhile.magActive) << c.name;
    EXPECT_EQ(meanwhile.lastMessage, c.messageMeanwhile) << c.name;

    sim.magnifier.setTransformRefused(false);
    magnifier.releaseTransforms();
    other.view().waitIdleForTesting();
    other.waitIdleForTesting();
    if (c.onOnceFree) waitFor([&] { return other.statusInputs().magActive; });
    StatusInputs after = other.statusInputs();
    EXPECT_EQ(after.magActive, c.onOnceFree) << c.name;
    EXPECT_EQ(after.lastMessage, c.onOnceFree ? "Magnified to fill the screen" : c.messageMeanwhile) << c.name;
    other.stage().restore();
    other.shutdown();
  }
}

TEST_F(ToggleTest, TheOpticalFitUsesTheVisibleFrame) {
  // Windows 10 and 11 frames: 7 invisible pixels left, right and bottom.
  sim.scene.setInvisibleBorders(window, {7, 0, 7, 7});
  setConfig("opticalStage");
  app.stage().toggle("fitScreen");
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
  EXPECT_EQ(savedRects().at(window), (rect{100, 100, 700, 400}));
  EXPECT_EQ(lastMessage(), "Resized to fill the screen's width");

  app.stage().toggle("fitHorizontalWidth");
  EXPECT_EQ(moves().back(), moveBack(window, 100, 100, 600, 300));
  EXPECT_TRUE(savedRects().empty());
}

// Each window keeps its own mode: a toggle over a staged window puts it
// back in the mode it was staged in, whatever the other windows are.
TEST_F(ToggleTest, EachWindowTogglesByItsOwnMode) {
  setConfig("smartHybrid");
  windowHandle other = sim.scene.addWindow(rect{300, 420, 500, 500}, WS_THICKFRAME);
  app.stage().toggle("fitScreen");  // the first window, full screen
  sim.scene.setCursor({400, 460});
  sim.scene.setForeground(other);
  app.stage().toggle("fitHorizontalWidth");  // the other, full width
  EXPECT_EQ(sim.scene.windowRect(other), (rect{0, 420, 960, 500}));

  sim.scene.setCursor({50, 50});  // over the first window, now full screen
  app.stage().toggle("fitScreen");
  EXPECT_EQ(sim.scene.windowRect(window), kWindowRect) << "put back, though the latest stage was full width";
  EXPECT_EQ(lastMessage(), "Window put back");
  EXPECT_EQ(sim.scene.windowRect(other), (rect{0, 420, 960, 500})) << "the other stays";
}

TEST_F(ToggleTest, FullWidthFromTheOriginalRectangle) {
  setConfig("smartHybrid");
  app.stage().toggle("fitHorizontalWidth");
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
  for (const Case& c : std::vector<Case>{
           {"optical engine", "opticalStage", WS_THICKFRAME, 1.0, "normal"},
           {"fixed-size dialog", "smartHybrid", 0x00C80000, 1.0, "normal"},
           {"user zoom", "smartHybrid", WS_THICKFRAME, 1.5, "normal"},
           {"filter", "smartHybrid", WS_MAXIMIZEBOX, 1.0, "grayscale"},
       }) {
    SCOPED_TRACE(c.why);
    app.stage().restore();
    windowHandle w = sim.scene.addWindow({100, 100, 700, 400}, c.style);
    setConfig(c.engine, c.filter);
    setZoom(c.zoom);
    sim.scene.clearCalls();
    app.stage().toggle("fitScreen");
    EXPECT_TRUE(magActive());
    EXPECT_TRUE(moves().empty());
    EXPECT_EQ(lastMessage(), "Magnified to fill the screen");
    EXPECT_EQ(sim.magnifier.magnifier().effect, colorMatrixFor(c.filter));
    EXPECT_EQ(sim.scene.callsNamed("SetForegroundWindow"), std::vector<SimCall>{SimCall::of("SetForegroundWindow", w)});
  }
}

TEST_F(ToggleTest, OpticalStageEndsWhereverTheCursorIs) {
  setConfig("opticalStage", "amberNight");
  app.stage().toggle("fitScreen");
  ASSERT_TRUE(magActive());
  sim.scene.setCursor({-5000, -5000});
  sim.scene.clearCalls();
  app.stage().toggle("fitScreen");
  app.view().waitIdleForTesting();
  EXPECT_FALSE(magActive());
  EXPECT_EQ(lastMessage(), "Restored");
  EXPECT_TRUE(sim.scene.callsNamed("WindowFromPoint").empty());
  SimMagnifier::View view = sim.magnifier.magnifier();
  EXPECT_EQ(view.factor, 1.0f);
  EXPECT_EQ(view.x, 0);
  EXPECT_EQ(view.effect, colorMatrixFor("normal"));
  EXPECT_EQ(config().filter, "amberNight");
  EXPECT_EQ(fitMode(), "fitScreen");
  EXPECT_EQ(app.stage().live().targetRect, kWindowRect);
}

TEST_F(ToggleTest, NearlyFullScreenWindowGetsZoomTwoOnlyWithFitScreen) {
  struct Case {
    rect bounds;
    const char* mode;
    double expectedZoom;
  };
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
    EXPECT_EQ(zoom(), c.expectedZoom) << c.mode << " " << handleValue(w);
  }
}

TEST_F(ToggleTest, OtherModeDuringOpticalStageRetargetsOrStagesNatively) {
  setConfig("opticalStage");
  app.stage().toggle("fitScreen");
  app.stage().toggle("fitHorizontalWidth");
  EXPECT_TRUE(magActive());
  EXPECT_EQ(lastMessage(), "Magnified to fill the screen's width");

  // Now the engine allows a native stage: the window is resized and the
  // optical stage stays on with its old rectangles.
  app.stage().restore();
  app.stage().toggle("fitScreen");
  setConfig("smartHybrid");
  setZoom(1.0);
  app.stage().toggle("fitHorizontalWidth");
  EXPECT_TRUE(magActive());
  EXPECT_EQ(lastMessage(), "Resized to fill the screen's width");
  EXPECT_EQ(savedRects().size(), 1u);

  app.stage().toggle("fitHorizontalWidth");  // the optical stage's mode now: ends both
  EXPECT_FALSE(magActive());
  EXPECT_TRUE(savedRects().empty());
  EXPECT_EQ(sim.scene.windowRect(window), kWindowRect);
}

TEST_F(ToggleTest, SavedWindowStagedOpticallyIsPutBackByRestore) {
  setConfig("smartHybrid");
  app.stage().toggle("fitScreen");
  setZoom(1.5);
  app.stage().toggle("fitHorizontalWidth");
  EXPECT_TRUE(magActive());
  EXPECT_EQ(savedRects().size(), 1u);
  app.stage().restore();
  EXPECT_EQ(sim.scene.windowRect(window), kWindowRect);
}

TEST_F(ToggleTest, RestoreWithNothingStagedCallsNoWindows) {
  sim.scene.clearCalls();
  app.stage().restore();
  EXPECT_TRUE(sim.scene.calls().empty());
  EXPECT_EQ(lastMessage(), "Restored");
  EXPECT_EQ(zoom(), 1.0);
}

// What is on stage, as the front would read it each time it hears of a
// change: the last word after a native stage and its put-back is the truth,
// though the put-back's message comes before its window is gone.
TEST_F(ToggleTest, TheFrontHearsOfANativePutBackOnceItIsDone) {
  setConfig("smartHybrid");
  std::vector<std::string> heard;
  RecordingFront front;
  front.onStatusChanged = [&] { heard.push_back(stageSentence(app.statusInputs())); };
  app.attachFront(&front);
  app.stage().toggle("fitScreen");
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back(), "A window resized to fill the screen.");
  app.stage().toggle("fitScreen");
  EXPECT_EQ(heard.back(), "Nothing on stage.");
  app.stage().toggle("fitScreen");
  app.stage().restore();
  EXPECT_EQ(heard.back(), "Nothing on stage.");
  app.attachFront(nullptr);
}

TEST_F(ToggleTest, TargetFallsBackToTheForegroundWindow) {
  setConfig("smartHybrid");
  windowHandle hidden = sim.scene.addWindow({0, 0, 960, 540}, 0);
  RecordingFront front;
  front.window = hidden;
  app.attachFront(&front);
  app.stage().toggle("fitScreen");  // the cursor is over the program's own window
  EXPECT_EQ(moves(), std::vector<SimCall>{move(window, 0, 0, 960, 520)});

  sim.scene.closeWindow(hidden);
  sim.scene.setCursor({5000, 5000});  // over nothing
  app.stage().toggle("fitScreen");
  EXPECT_TRUE(savedRects().empty());
  app.attachFront(nullptr);
}

TEST_F(ToggleTest, ChildWindowStagesItsTopLevelWindow) {
  setConfig("smartHybrid");
  sim.scene.addWindow({300, 200, 400, 300}, 0, window);
  sim.scene.setCursor({350, 250});
  app.stage().toggle("fitScreen");
  EXPECT_EQ(moves(), std::vector<SimCall>{move(window, 0, 0, 960, 520)});
}

TEST_F(ToggleTest, NoTargetChangesNothing) {
  sim.scene.closeWindow(window);
  sim.scene.clearCalls();
  app.stage().toggle("fitScreen");
  EXPECT_EQ(lastMessage(), "Ready");
  EXPECT_TRUE(sim.scene.callsNamed("SetForegroundWindow").empty());
}

TEST_F(ToggleTest, ClosedWindowIsDroppedAtRestore) {
  setConfig("smartHybrid");
  app.stage().toggle("fitScreen");
  sim.scene.closeWindow(window);
  app.stage().restore();
  EXPECT_TRUE(savedRects().empty());
}

// The low-vision path when the magnifier cannot serve (missing, or another
// magnifier holds the screen): a window that can be resized is resized
// instead, says so, and the next toggle puts it back; one that cannot says
// the magnifier is unavailable. Nothing is magnified either way, and no
// zoom is left raised.
TEST_F(ToggleTest, WhenTheMagnifierCannotServeAWindowIsResizedInstead) {
  struct Case {
    const char* why;
    bool missing;  // else refused
    std::uint32_t style;
    const char* said;
  };
  for (const Case& c : std::vector<Case>{
           {"missing, resizable", true, WS_THICKFRAME, "Magnifier unavailable: resized instead"},
           {"refused, resizable", false, WS_THICKFRAME, "Magnifier unavailable: resized instead"},
           {"missing, fixed size", true, 0x00C80000, "Magnifier unavailable"},
           {"refused, fixed size", false, 0x00C80000, "Magnifier unavailable"},
       }) {
    SCOPED_TRACE(c.why);
    std::string log = installRecorder("powershell");
    setConfig("opticalStage", "yellowOnBlack", true);
    sim.magnifier.setMagnifierAvailable(!c.missing);
    sim.magnifier.setTransformRefused(!c.missing);
    app.view().stop();  // started again, finding the magnifier as set
    app.view().start();
    windowHandle w = sim.scene.addWindow({100, 100, 700, 400}, c.style);
    sim.scene.setForeground(w);
    app.stage().toggle("fitScreen");
    EXPECT_FALSE(magActive());
    EXPECT_EQ(app.stage().live().extraZoom, 1.0);
    EXPECT_EQ(lastMessage(), c.said);
    EXPECT_EQ(recorded(log, "VL_SAY=").back(), c.said);
    bool resized = c.style == WS_THICKFRAME;
    EXPECT_EQ(savedRects().count(w), resized ? 1u : 0u);
    if (resized) {
      app.stage().toggle("fitScreen");
      EXPECT_EQ(sim.scene.windowRect(w), (rect{100, 100, 700, 400})) << "put back by the next toggle";
      EXPECT_TRUE(savedRects().empty());
    }
    sim.scene.closeWindow(w);
  }
}

// A zoom asked for with nothing on stage starts a magnified stage, never a
// resize; one that could not start leaves the zoom at 1, so the studio
// profile's next stage is a resize as usual.
TEST_F(ToggleTest, AZoomThatStartsNoStageIsNotLeftRaised) {
  setConfig("smartHybrid");
  sim.magnifier.setMagnifierAvailable(false);
  app.view().stop();
  app.view().start();
  app.stage().adjustZoom(/*reset=*/false, 0.5);
  EXPECT_FALSE(magActive());
  EXPECT_TRUE(savedRects().empty()) << "no window resized for a zoom";
  EXPECT_EQ(lastMessage(), "Magnifier unavailable");
  EXPECT_EQ(app.stage().live().extraZoom, 1.0);
  app.stage().toggle("fitScreen");
  EXPECT_EQ(lastMessage(), "Resized to fill the screen");
}

// On Windows 10 and 11 the visible frame stops short of GetWindowRect by
// invisible borders: the stage puts the borders past the work area's edges.
TEST_F(ToggleTest, TheVisibleFrameFillsTheWorkArea) {
  setConfig("smartHybrid");
  sim.scene.setInvisibleBorders(window, rect{7, 0, 7, 7});
  app.stage().toggle("fitScreen");
  EXPECT_EQ(moves(), std::vector<SimCall>{move(window, -7, 0, 974, 527)});
  rect visible;
  ASSERT_TRUE(sim.desktop.DwmGetWindowAttribute(window, DWMWA_EXTENDED_FRAME_BOUNDS, &visible));
  EXPECT_EQ(visible, kWork);
  app.stage().toggle("fitHorizontalWidth");
  EXPECT_EQ(moves().back(), move(window, -7, 0, 974, 527)) << "top and height as the window has them now";
  app.stage().toggle("fitHorizontalWidth");
  EXPECT_EQ(sim.scene.windowRect(window), kWindowRect) << "back to GetWindowRect's rectangle, exactly";
}

TEST_F(ToggleTest, AMaximizedWindowStaysMaximizedAndAMinimisedOneIsNoTarget) {
  setConfig("smartHybrid");
  rect maximized{-8, -8, 968, 528};  // its borders hang past the work area
  sim.desktop.SetWindowPos(window, kNoWindow, -8, -8, 976, 536, 0);
  sim.scene.setWindowStyle(window, WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MAXIMIZE);
  sim.scene.clearCalls();
  app.stage().toggle("fitScreen");
  EXPECT_TRUE(moves().empty()) << "not shrunk";
  EXPECT_EQ(lastMessage(), "Resized to fill the screen");
  EXPECT_EQ(savedRects().size(), 1u);
  app.stage().toggle("fitScreen");
  EXPECT_EQ(lastMessage(), "Window put back");
  EXPECT_TRUE(moves().empty());
  EXPECT_EQ(sim.scene.windowRect(window), maximized);

  // Minimised, under the cursor and in the foreground: nothing is staged.
  sim.scene.setWindowStyle(window, WS_THICKFRAME | WS_MINIMIZE);
  app.stage().toggle("fitScreen");
  EXPECT_TRUE(moves().empty());
  EXPECT_EQ(lastMessage(), "Window put back");
  // A minimised window under the cursor gives way to the foreground one.
  windowHandle other = sim.scene.addWindow(rect{500, 300, 900, 500}, WS_THICKFRAME);
  sim.scene.setForeground(other);
  sim.scene.setCursor({100, 100});  // over the minimised window only (a 1 px corner)
  app.stage().toggle("fitScreen");
  EXPECT_EQ(moves(), std::vector<SimCall>{move(other, 0, 0, 960, 520)});
}

// User Interface Privilege Isolation: the windows of an elevated program
// cannot be moved, so the magnifier stages them.
TEST_F(ToggleTest, AResizeWindowsRefusesFallsBackToTheMagnifier) {
  std::string log = installRecorder("powershell");
  setConfig("smartHybrid", "normal", true);
  sim.scene.setHigherIntegrity(window);
  app.stage().toggle("fitScreen");
  EXPECT_TRUE(savedRects().empty()) << "nothing to put back";
  EXPECT_TRUE(magActive());
  EXPECT_EQ(lastMessage(), "Magnified to fill the screen");
  EXPECT_EQ(recorded(log, "VL_SAY="), std::vector<std::string>{"Optical full screen stage"});
  app.stage().toggle("fitScreen");
  EXPECT_EQ(lastMessage(), "Restored");
  EXPECT_EQ(recorded(log, "VL_SAY=").size(), 2u);

  // With no magnifier either, nothing is recorded and it says so.
  sim.magnifier.setMagnifierAvailable(false);
  app.view().stop();  // started again, finding no magnifier
  app.view().start();
  app.stage().toggle("fitScreen");
  EXPECT_FALSE(magActive());
  EXPECT_TRUE(savedRects().empty());
  EXPECT_EQ(lastMessage(), "Could not resize this window");
  EXPECT_EQ(recorded(log, "VL_SAY=").back(), "Could not resize this window");
}

TEST_F(ToggleTest, AHandleGivenToAnotherWindowIsNeverMoved) {
  setConfig("smartHybrid");
  windowHandle second = sim.scene.addWindow(rect{200, 200, 600, 450}, WS_THICKFRAME);
  sim.scene.setCursor({120, 120});
  app.stage().toggle("fitScreen");
  sim.scene.setCursor({400, 300});
  app.stage().toggle("fitScreen");  // the second one, above it
  ASSERT_EQ(savedRects().size(), 2u);
  // The second window closes, and a new one of another program gets its handle.
  sim.scene.reuseHandle(second, rect{10, 10, 310, 210}, WS_THICKFRAME);
  sim.scene.clearCalls();
  app.stage().restore();
  EXPECT_EQ(moves(), std::vector<SimCall>{moveBack(window, 100, 100, 600, 300)}) << "only the window that was saved";
  EXPECT_EQ(sim.scene.windowRect(second), (rect{10, 10, 310, 210}));
  EXPECT_TRUE(savedRects().empty());

  // The same through a second F3 over it: the entry is dropped and the
  // window now there is staged afresh.
  app.stage().toggle("fitScreen");
  sim.scene.reuseHandle(window, rect{300, 50, 700, 350}, WS_THICKFRAME);
  sim.scene.setCursor({400, 100});
  app.stage().toggle("fitScreen");
  EXPECT_EQ(lastMessage(), "Resized to fill the screen");
  EXPECT_EQ(savedRects().at(window), (rect{300, 50, 700, 350}));
}

TEST_F(ToggleTest, ASavedWindowComesBackOnAMonitorThatIsStillThere) {
  setConfig("smartHybrid");
  monitorHandle right = sim.scene.addMonitor(rect{960, 0, 1920, 540}, rect{960, 0, 1920, 500});
  sim.desktop.SetWindowPos(window, kNoWindow, 1200, 100, 600, 300, 0);
  sim.scene.setCursor({1300, 200});
  app.stage().toggle("fitScreen");
  EXPECT_EQ(sim.scene.windowRect(window), (rect{960, 0, 1920, 500}));
  sim.scene.removeMonitor(right);  // unplugged; Windows moves the window over
  sim.desktop.SetWindowPos(window, kNoWindow, 0, 0, 960, 500, 0);
  app.stage().restore();
  EXPECT_EQ(sim.scene.windowRect(window), (rect{360, 100, 960, 400})) << "its size kept, on the work area";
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
  step([this] { app.stage().toggle("fitHorizontalWidth"); });
  EXPECT_EQ(recorded(log, "VL_SAY="),
            (std::vector<std::string>{"Full screen", "Restored", "Horizontal width maximized", "Restored",
                                      "Optical full screen stage", "Optical horizontal width stage"}));
}

TEST_F(ToggleTest, CuesOffSpeakNothing) {
  std::string log = installRecorder("powershell");
  app.stage().toggle("fitScreen");
  app.stage().restore();
  EXPECT_TRUE(recorded(log, "END").empty());
}

}  // namespace
}  // namespace vistrel
