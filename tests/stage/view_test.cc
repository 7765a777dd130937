// The view thread: it owns the magnifier, applies requests in order, ticks
// only while an optical stage is on, and picks its clock as Windows allows.
#include "src/stage/view.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "src/stage/watcher.h"
#include "src/vision/filters.h"
#include "tests/stage/stage_fixture.h"

namespace vistrel {
namespace {

class ViewTest : public StageTest {
 protected:
  ViewTest() { resetViewForTesting(); }
  ~ViewTest() override { stopDoubleTapCtrlWatcher(); }

  void startOpticalStage() {
    toggleStage("fitScreen");
    ASSERT_TRUE(magActive());
  }

  void setDoubleTapSwitch(bool on) {
    {
      MutexLock lock(g_stage.mutex);
      g_stage.config.DoubleTapCtrl = on;
    }
    notifyDoubleTapSwitchChanged();
  }

  void waitForWatcherPolls() {
    std::size_t polled = sim.callsStartingWith("GetAsyncKeyState").size();
    waitFor([&] { return sim.callsStartingWith("GetAsyncKeyState").size() >= polled + 3; });
  }
};

TEST_F(ViewTest, OwnsTheMagnifierAndTicksOnlyDuringAnOpticalStage) {
  startView();
  ASSERT_TRUE(g_stage.magReady);
  waitFor([&] { return sim.idleWaiters() == 1; });  // nothing to do: no timeout, no wake-ups
  EXPECT_EQ(sim.magnifier().transformCalls, 0);

  setZoom(2.0);  // a view smaller than the window, so it pans
  startOpticalStage();
  waitFor([&] { return sim.magnifier().transformCalls >= 6; });
  std::vector<std::chrono::steady_clock::time_point> times = sim.transformTimes();
  for (std::size_t i = 2; i < times.size(); ++i) {
    // The first view comes at once; after it, a wait of a whole period
    // follows every pass.
    EXPECT_GE(times[i] - times[i - 1], std::chrono::milliseconds(17)) << i;
  }
  sim.setCursor({650, 380});
  SimDesktop::MagnifierView before = sim.magnifier();
  waitFor([&] { return sim.magnifier().x != before.x; });  // the view follows the cursor

  restoreStage();
  waitFor([&] { return sim.idleWaiters() == 1; });
  int ticks = sim.magnifier().transformCalls;
  EXPECT_EQ(sim.magnifier().factor, 1.0f);
  EXPECT_EQ(sim.magnifier().effect, colorMatrixFor("normal"));

  stopViewThread();
  EXPECT_EQ(sim.magnifier().transformCalls, ticks);
  EXPECT_EQ(sim.calls().back(), "MagUninitialize()");
  EXPECT_EQ(sim.magnifier().wrongThreadCalls, 0);
}

TEST_F(ViewTest, RequestsFromAnyThreadApplyInOrder) {
  startView();
  std::thread([] {
    viewSetColorEffect(colorMatrixFor("grayscale"));
    viewSetColorEffect(colorMatrixFor("amberNight"));
    viewReset();
    viewSetColorEffect(colorMatrixFor("smartInvert"));
  }).join();
  waitForViewIdleForTesting();
  std::vector<std::string> calls = sim.callsStartingWith("MagSetFullscreen");
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[2], "MagSetFullscreenTransform(1, 0, 0)");
  EXPECT_EQ(sim.magnifier().effect, colorMatrixFor("smartInvert"));
  EXPECT_EQ(sim.magnifier().wrongThreadCalls, 0);
}

// A tick that copied an active stage must not reach the magnifier after the
// stage's reset. The tick is held inside its cursor read, after its copy,
// while another thread restores; the screen must end unmagnified.
TEST_F(ViewTest, ATickNeverLandsAfterTheResetOfItsStage) {
  startView();
  startOpticalStage();
  waitForViewIdleForTesting();
  std::promise<void> tickPaused, releaseTick;
  std::shared_future<void> release = releaseTick.get_future().share();
  std::atomic<bool> armed{true};
  sim.setCursorReadHook([&] {
    if (!armed.exchange(false)) return;
    tickPaused.set_value();
    release.wait();
  });
  tickPaused.get_future().wait();
  restoreStage();  // never waits for the view
  releaseTick.set_value();
  waitForViewIdleForTesting();
  sim.setCursorReadHook(nullptr);

  SimDesktop::MagnifierView view = sim.magnifier();
  EXPECT_EQ(view.factor, 1.0f);
  EXPECT_EQ(view.x, 0);
  EXPECT_EQ(view.y, 0);
  EXPECT_EQ(view.effect, colorMatrixFor("normal"));
  EXPECT_EQ(sim.callsStartingWith("MagSetFullscreen").back().rfind("MagSetFullscreenColorEffect", 0), 0u);
}

TEST_F(ViewTest, AHighResolutionTimerLeavesTheSystemResolutionAlone) {
  startView();
  startOpticalStage();
  waitFor([&] { return sim.magnifier().transformCalls >= 3; });
  EXPECT_EQ(sim.callsStartingWith("CreateWaitableTimerExW"), std::vector<std::string>{"CreateWaitableTimerExW(0x2)"});
  EXPECT_TRUE(sim.callsStartingWith("timeBeginPeriod").empty());
}

TEST_F(ViewTest, WithoutOneTheResolutionIsRaisedOnlyWhileTicking) {
  sim.setHighResolutionTimerAvailable(false);
  startView();
  EXPECT_EQ(sim.callsStartingWith("CreateWaitableTimerExW"),
            (std::vector<std::string>{"CreateWaitableTimerExW(0x2)", "CreateWaitableTimerExW(0x0)"}));
  waitFor([&] { return sim.idleWaiters() == 1; });
  EXPECT_EQ(sim.raisedTimerResolutions(), 0) << "not raised while idle";

  startOpticalStage();
  waitFor([&] { return sim.raisedTimerResolutions() == 1; });
  restoreStage();
  waitFor([&] { return sim.raisedTimerResolutions() == 0 && sim.idleWaiters() == 1; });
  EXPECT_EQ(sim.callsStartingWith("timeBeginPeriod"), std::vector<std::string>{"timeBeginPeriod(1)"});
  EXPECT_EQ(sim.callsStartingWith("timeEndPeriod"), std::vector<std::string>{"timeEndPeriod(1)"});
}

TEST_F(ViewTest, TheWatcherThreadLivesOnlyWhileTheSwitchIsOn) {
  startView();
  startDoubleTapCtrlWatcher();
  waitFor([&] { return sim.idleWaiters() == 1; });
  EXPECT_FALSE(doubleTapWatcherRunning());
  EXPECT_TRUE(sim.callsStartingWith("GetAsyncKeyState").empty());

  for (int round = 0; round < 2; ++round) {  // and again after its thread ended
    setDoubleTapSwitch(true);
    waitForWatcherPolls();
    EXPECT_TRUE(doubleTapWatcherRunning());
    EXPECT_EQ(sim.idleWaiters(), 1) << "the view still sleeps";

    setDoubleTapSwitch(false);
    waitFor([&] { return !doubleTapWatcherRunning(); });
  }
}

// A switch turned on at the moment the watcher decides to end is not missed.
TEST_F(ViewTest, TheWatcherFollowsQuickChangesOfTheSwitch) {
  startDoubleTapCtrlWatcher();
  for (int i = 0; i < 200; ++i) setDoubleTapSwitch(i % 2 == 0);
  setDoubleTapSwitch(true);
  waitForWatcherPolls();
  EXPECT_TRUE(doubleTapWatcherRunning());
}

}  // namespace
}  // namespace vistrel
