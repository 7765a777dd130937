// The view thread: it owns the magnifier, applies requests in order, ticks
// only while an optical stage is on, and picks its clock as Windows allows.
#include "src/app/view/view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <thread>
#include <variant>
#include <vector>

#include "src/app/stage/watcher.h"
#include "src/core/filters.h"
#include "tests/app/stage_fixture.h"

namespace vistrel {
namespace {

class ViewTest : public StageTest {
 protected:
  void startOpticalStage() {
    app.stage().toggle("fitScreen");
    ASSERT_TRUE(magActive());
  }

  void setDoubleTapSwitch(bool on) {
    setConfig([on](StageConfig& c) { c.doubleTapCtrl = on; });
    app.watcher().switchChanged();
  }

  void waitForWatcherPolls() {
    std::size_t polled = sim.scene.callsNamed("GetAsyncKeyState").size();
    waitFor([&] { return sim.scene.callsNamed("GetAsyncKeyState").size() >= polled + 3; });
  }
};

TEST_F(ViewTest, OwnsTheMagnifierAndPushesOnlyWhenTheViewMoves) {
  startView();
  ASSERT_TRUE(app.magReady());
  waitFor([&] { return sim.clock.idleWaiters() == 1; });  // nothing to do: no timeout, no wake-ups
  EXPECT_EQ(sim.magnifier.magnifier().transformCalls, 0);

  setZoom(2.0);         // a view smaller than the window, so it pans
  startOpticalStage();  // gliding in from the unmagnified screen
  waitFor([&] { return sim.magnifier.magnifier().factor == 3.2f; });
  app.view().waitIdleForTesting();
  std::vector<std::chrono::steady_clock::time_point> times = sim.magnifier.transformTimes();
  ASSERT_GE(times.size(), 4u) << "the glide's frames";
  // The frames come on a grid a display refresh apart (1/60 s here), never
  // sooner; the last may come off the grid (the stage's own push).
  EXPECT_GE((times.back() - times[1]) / static_cast<int>(times.size() - 2), std::chrono::milliseconds(15));

  // At rest: nothing pushed, the thread waking once a second to look after
  // its hook.
  int pushes = sim.magnifier.magnifier().transformCalls;
  std::size_t looks = sim.scene.callsNamed("GetCursorPos").size();
  waitFor([&] { return sim.scene.callsNamed("GetCursorPos").size() >= looks + 2; });
  EXPECT_EQ(sim.magnifier.magnifier().transformCalls, pushes);
  SimMagnifier::View before = sim.magnifier.magnifier();
  sim.scene.mouseInput(WM_MOUSEMOVE, {650, 380});
  waitFor([&] { return sim.magnifier.magnifier().x != before.x; });  // the view follows the pointer

  app.stage().restore();
  // The mouse hook's thread waits idle too while the stage is on.
  waitFor([&] { return sim.desktop.inputHooks() == 0 && sim.clock.idleWaiters() == 1; });
  int ticks = sim.magnifier.magnifier().transformCalls;
  EXPECT_EQ(sim.magnifier.magnifier().factor, 1.0f);
  EXPECT_EQ(sim.magnifier.magnifier().effect, colorMatrixFor("normal"));

  app.view().stop();
  EXPECT_EQ(sim.magnifier.magnifier().transformCalls, ticks);
  EXPECT_EQ(sim.scene.calls().back(), SimCall::of("MagUninitialize"));
  EXPECT_EQ(sim.magnifier.magnifier().wrongThreadCalls, 0);
}

TEST_F(ViewTest, AMouseHookWatchesThePointerOnlyDuringAnOpticalStage) {
  startView();
  setZoom(2.0);
  startOpticalStage();
  waitFor([&] { return sim.desktop.inputHooks() == 1; });
  EXPECT_EQ(sim.scene.callsNamed("SetWindowsHookExW"), std::vector<SimCall>{SimCall::of("SetWindowsHookExW", 14)});
  EXPECT_EQ(sim.scene.callsNamed("DwmGetCompositionTimingInfo").size(), 1u);  // the display's refresh, once

  // The hook only watches: every event goes on to the programs, and a move
  // brings a view that follows it.
  SimMagnifier::View before = sim.magnifier.magnifier();
  EXPECT_TRUE(sim.scene.mouseInput(WM_MOUSEMOVE, {650, 380}));
  EXPECT_TRUE(sim.scene.mouseInput(WM_MOUSEWHEEL, {650, 380}, 120));
  waitFor([&] { return sim.magnifier.magnifier().x != before.x; });

  app.stage().restore();
  waitFor([&] { return sim.desktop.inputHooks() == 0; });
  EXPECT_EQ(sim.scene.callsNamed("UnhookWindowsHookEx").size(), 1u);
  app.view().stop();
  EXPECT_EQ(sim.magnifier.magnifier().wrongThreadCalls, 0);
}

TEST_F(ViewTest, AZoomGlidesOverTheTicksAndARestoreIsImmediate) {
  startView();
  startOpticalStage();  // 600 x 300 on 960 x 540: factor 1.6
  waitFor([&] { return sim.magnifier.magnifier().factor == 1.6f; });
  sim.scene.clearCalls();
  app.stage().adjustZoom(false, 0.5);
  waitFor([&] { return sim.magnifier.magnifier().factor == 2.4f; });
  std::vector<double> factors;
  for (const SimCall& call : sim.scene.callsNamed("MagSetFullscreenTransform"))
    factors.push_back(std::get<double>(call.args[0]));
  EXPECT_GE(factors.size(), 4u) << "frames between 1.6 and 2.4";
  EXPECT_TRUE(std::is_sorted(factors.begin(), factors.end()));
  EXPECT_FLOAT_EQ(factors.back(), 2.4);

  app.stage().adjustZoom(false, 3.0);  // and away mid-glide
  app.stage().restore();
  app.view().waitIdleForTesting();
  EXPECT_EQ(sim.scene.callsStartingWith("MagSetFullscreenTransform").back(),
            SimCall::of("MagSetFullscreenTransform", 1.0f, 0, 0));
  EXPECT_EQ(sim.magnifier.magnifier().factor, 1.0f);
}

// Moved, resized, minimised or closed by its own program: the window's
// events bring the view after it, with no command and no clock.
TEST_F(ViewTest, TheStageFollowsItsWindowAndEndsWhenItIsGone) {
  noGlide();
  for (const char* how : {"minimised", "closed"}) {
    windowHandle staged = sim.scene.addWindow(kWindowRect, WS_THICKFRAME);
    sim.scene.setForeground(staged);
    sim.scene.setCursor({400, 250});
    startOpticalStage();  // 600 x 300: 1.6, a view of 600 x 337.5 centred down the window
    auto last = [&] { return sim.scene.callsNamed("MagSetFullscreenTransform").back(); };
    EXPECT_EQ(last(), SimCall::of("MagSetFullscreenTransform", 1.6f, 100, 81));
    sim.desktop.SetWindowPos(staged, kNoWindow, 200, 150, 600, 300, 0);  // moved
    waitFor([&] { return last() == SimCall::of("MagSetFullscreenTransform", 1.6f, 200, 131); });
    sim.desktop.SetWindowPos(staged, kNoWindow, 200, 150, 480, 270, 0);  // and made smaller: it fits at 2
    waitFor([&] { return last() == SimCall::of("MagSetFullscreenTransform", 2.0f, 200, 150); });

    if (std::string(how) == "minimised") {
      sim.scene.setWindowStyle(staged, WS_THICKFRAME | WS_MINIMIZE);
    } else {
      sim.scene.closeWindow(staged);
    }
    waitFor([&] { return !magActive(); });
    app.view().waitIdleForTesting();
    app.waitIdleForTesting();
    EXPECT_FALSE(magActive()) << how;
    EXPECT_EQ(lastMessage(), "Restored") << how;
    EXPECT_EQ(last(), SimCall::of("MagSetFullscreenTransform", 1.0f, 0, 0)) << how;
    EXPECT_EQ(sim.magnifier.magnifier().effect, colorMatrixFor("normal")) << how;
  }
}

TEST_F(ViewTest, AStageTheMagnifierRefusesIsNeverOn) {
  // Another full-screen magnifier holds the screen: the transform fails. A
  // fixed-size window, which cannot be resized in the magnifier's place.
  std::string log = installRecorder("powershell");
  setConfig("opticalStage", "yellowOnBlack", true);
  sim.scene.setForeground(sim.scene.addWindow({100, 100, 700, 400}, 0x00C80000));
  startView();
  sim.magnifier.setTransformRefused(true);
  app.stage().toggle("fitScreen");
  EXPECT_FALSE(magActive());
  EXPECT_EQ(lastMessage(), "Magnifier unavailable");
  app.view().waitIdleForTesting();
  EXPECT_EQ(sim.magnifier.magnifier().effect, colorMatrixFor("normal")) << "the filter pushed for it is undone";
  EXPECT_EQ(recorded(log, "VL_SAY="), std::vector<std::string>{"Magnifier unavailable"});

  // Once the magnifier is free, the stage comes on; a later refusal (the
  // secure desktop) does not end it: the next ticks heal it.
  sim.magnifier.setTransformRefused(false);
  app.stage().toggle("fitScreen");
  EXPECT_TRUE(magActive());
  sim.magnifier.setTransformRefused(true);
  int ticks = sim.magnifier.magnifier().transformCalls;
  sim.magnifier.setTransformRefused(false);
  waitFor([&] { return sim.magnifier.magnifier().transformCalls > ticks; });
  EXPECT_TRUE(magActive());
  app.stage().restore();
}

TEST_F(ViewTest, RequestsFromAnyThreadApplyInOrder) {
  startView();
  std::thread([this] {
    app.view().setColorEffect(colorMatrixFor("grayscale"));
    app.view().setColorEffect(colorMatrixFor("amberNight"));
    app.view().showUnmagnified();
    app.view().setColorEffect(colorMatrixFor("smartInvert"));
  }).join();
  app.view().waitIdleForTesting();
  std::vector<SimCall> calls = sim.scene.callsStartingWith("MagSetFullscreen");
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[2], SimCall::of("MagSetFullscreenTransform", 1.0f, 0, 0));
  EXPECT_EQ(sim.magnifier.magnifier().effect, colorMatrixFor("smartInvert"));
  EXPECT_EQ(sim.magnifier.magnifier().wrongThreadCalls, 0);
}

// A tick that copied an active stage must not reach the magnifier after the
// stage's reset. The tick is held inside its cursor read, after its copy,
// while another thread restores; the screen must end unmagnified.
TEST_F(ViewTest, ATickNeverLandsAfterTheResetOfItsStage) {
  startView();
  startOpticalStage();
  app.view().waitIdleForTesting();
  std::promise<void> tickPaused, releaseTick;
  std::shared_future<void> release = releaseTick.get_future().share();
  std::atomic<bool> armed{true};
  desktop.setCursorReadHook([&] {
    if (!armed.exchange(false)) return;
    tickPaused.set_value();
    release.wait();
  });
  tickPaused.get_future().wait();
  app.stage().restore();  // never waits for the view
  releaseTick.set_value();
  app.view().waitIdleForTesting();
  desktop.setCursorReadHook(nullptr);

  SimMagnifier::View view = sim.magnifier.magnifier();
  EXPECT_EQ(view.factor, 1.0f);
  EXPECT_EQ(view.x, 0);
  EXPECT_EQ(view.y, 0);
  EXPECT_EQ(view.effect, colorMatrixFor("normal"));
  EXPECT_EQ(sim.scene.callsStartingWith("MagSetFullscreen").back().name, "MagSetFullscreenColorEffect");
}

TEST_F(ViewTest, AHighResolutionTimerLeavesTheSystemResolutionAlone) {
  startView();
  startOpticalStage();
  waitFor([&] { return sim.magnifier.magnifier().transformCalls >= 3; });
  EXPECT_EQ(sim.scene.callsNamed("CreateWaitableTimerExW"),
            std::vector<SimCall>{SimCall::of("CreateWaitableTimerExW", 0x2)});
  EXPECT_TRUE(sim.scene.callsNamed("timeBeginPeriod").empty());
}

TEST_F(ViewTest, WithoutOneTheResolutionIsRaisedOnlyWhileGliding) {
  app.view().stop();
  sim.scene.clearCalls();
  sim.clock.setHighResolutionTimerAvailable(false);
  startView();
  EXPECT_EQ(
      sim.scene.callsNamed("CreateWaitableTimerExW"),
      (std::vector<SimCall>{SimCall::of("CreateWaitableTimerExW", 0x2), SimCall::of("CreateWaitableTimerExW", 0x0)}));
  waitFor([&] { return sim.clock.idleWaiters() == 1; });
  EXPECT_EQ(sim.clock.raisedTimerResolutions(), 0) << "not raised while idle";

  startOpticalStage();
  waitFor([&] { return sim.clock.raisedTimerResolutions() == 1; });
  app.stage().restore();
  waitFor([&] { return sim.clock.raisedTimerResolutions() == 0 && sim.clock.idleWaiters() == 1; });
  EXPECT_EQ(sim.scene.callsNamed("timeBeginPeriod"), std::vector<SimCall>{SimCall::of("timeBeginPeriod", 1)});
  EXPECT_EQ(sim.scene.callsNamed("timeEndPeriod"), std::vector<SimCall>{SimCall::of("timeEndPeriod", 1)});
}

TEST_F(ViewTest, TheWatcherThreadLivesOnlyWhileTheSwitchIsOn) {
  startView();
  app.startWatcher();
  waitFor([&] { return sim.clock.idleWaiters() == 1; });
  EXPECT_FALSE(app.watcher().running());
  EXPECT_TRUE(sim.scene.callsNamed("GetAsyncKeyState").empty());

  for (int round = 0; round < 2; ++round) {  // and again after its thread ended
    setDoubleTapSwitch(true);
    waitForWatcherPolls();
    EXPECT_TRUE(app.watcher().running());
    EXPECT_EQ(sim.clock.idleWaiters(), 1) << "the view still sleeps";

    setDoubleTapSwitch(false);
    waitFor([&] { return !app.watcher().running(); });
  }
}

// A switch turned on at the moment the watcher decides to end is not missed.
TEST_F(ViewTest, TheWatcherFollowsQuickChangesOfTheSwitch) {
  app.startWatcher();
  for (int i = 0; i < 200; ++i) setDoubleTapSwitch(i % 2 == 0);
  setDoubleTapSwitch(true);
  waitForWatcherPolls();
  EXPECT_TRUE(app.watcher().running());
}

// What the clock used to hide, now that nothing is pushed at rest.
TEST_F(ViewTest, TheSecureDesktopAndAnotherMagnifierTakeNothingForGood) {
  noGlide();
  setConfig("opticalStage", "amberNight");
  startView();
  startOpticalStage();
  app.view().waitIdleForTesting();
  auto calls = [&] { return sim.magnifier.magnifier(); };

  // The input desktop switched and back: the view and the filter again.
  SimMagnifier::View before = calls();
  sim.scene.switchDesktop();
  waitFor([&] {
    return calls().transformCalls > before.transformCalls && calls().colorEffectCalls > before.colorEffectCalls;
  });
  EXPECT_EQ(calls().effect, colorMatrixFor("amberNight"));

  // Another magnifier held the screen while the pointer moved: the view is
  // pushed again within a second, and the filter with it once it is taken.
  sim.magnifier.setTransformRefused(true);
  auto attempts = [&] { return sim.scene.callsNamed("MagSetFullscreenTransform").size(); };
  std::size_t tried = attempts();
  sim.scene.mouseInput(WM_MOUSEMOVE, {650, 380});
  waitFor([&] { return attempts() > tried; });  // refused
  int effects = calls().colorEffectCalls;
  sim.magnifier.setTransformRefused(false);
  waitFor([&] { return calls().colorEffectCalls > effects; });
  EXPECT_EQ(calls().effect, colorMatrixFor("amberNight"));
  app.stage().restore();
}

TEST_F(ViewTest, AHookWindowsRemovedIsSetAgainAndLogged) {
  setZoom(2.0);
  noGlide();
  startView();
  startOpticalStage();
  waitFor([&] { return sim.desktop.inputHooks() == 1; });
  app.view().waitIdleForTesting();
  sim.scene.dropInputHooks();
  sim.scene.mouseInput(WM_MOUSEMOVE, {650, 380});  // no hook hears it; the pointer moves all the same
  waitFor([&] { return sim.desktop.inputHooks() == 1; });
  SimMagnifier::View before = sim.magnifier.magnifier();
  sim.scene.mouseInput(WM_MOUSEMOVE, {150, 150});
  waitFor([&] { return sim.magnifier.magnifier().x != before.x; });  // heard again
  app.waitIdleForTesting();
  std::string log;
  ASSERT_TRUE(sim.system.readFile(app.log().path(), &log));
  EXPECT_NE(log.find("the pointer hook stopped hearing the pointer"), std::string::npos);
  app.stage().restore();
}

}  // namespace
}  // namespace vistrel
