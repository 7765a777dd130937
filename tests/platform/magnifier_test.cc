#include "src/platform/magnifier.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <thread>

#include "src/stage/transform.h"
#include "src/vision/filters.h"
#include "tests/sim_fixture.h"

namespace vistrel {
namespace {

class MagnifierGateTest : public SimTest {
 protected:
  void SetUp() override {
    magnifierReady();
    window = sim.addWindow({0, 0, 0, 0}, 0);
  }
  windowHandle window = 0;
};

TEST_F(MagnifierGateTest, CallsOnTheInitialisingThreadRunAtOnce) {
  magnifierSetTransform(2.0f, 10, 20);
  EXPECT_EQ(sim.magnifier().factor, 2.0f);
  EXPECT_EQ(sim.magnifier().x, 10);
}

TEST_F(MagnifierGateTest, OtherThreadsQueueInOrderAndTheWindowThreadRunsThem) {
  attachWindowThread(window);
  std::thread([] {
    magnifierSetTransform(2.0f, 1, 1);
    magnifierSetTransform(3.0f, 2, 2);  // replaces the transform before it
    magnifierSetColorEffect(colorMatrixFor("grayscale"));
    magnifierSetTransform(4.0f, 3, 3);
  }).join();
  EXPECT_EQ(sim.magnifier().transformCalls, 0);
  EXPECT_EQ(sim.pendingMessages(), 1u) << "one drain message for the whole batch";

  magnifierDrain();
  EXPECT_EQ(sim.callsStartingWith("MagSetFullscreenTransform"),
            (std::vector<std::string>{"MagSetFullscreenTransform(3, 2, 2)", "MagSetFullscreenTransform(4, 3, 3)"}));
  EXPECT_EQ(sim.magnifier().effect, colorMatrixFor("grayscale"));
  EXPECT_EQ(sim.magnifier().wrongThreadCalls, 0);
}

TEST_F(MagnifierGateTest, QueuedCallsReachTheMagnifierBeforeALaterDirectOne) {
  std::thread([] { magnifierSetTransform(5.0f, 5, 5); }).join();  // no window yet: waits
  magnifierSetTransform(1.0f, 0, 0);
  EXPECT_EQ(sim.callsStartingWith("MagSetFullscreenTransform"),
            (std::vector<std::string>{"MagSetFullscreenTransform(5, 5, 5)", "MagSetFullscreenTransform(1, 0, 0)"}));
}

// A tick that copied an active stage must not reach the magnifier after the
// stage's reset. The tick is held inside its cursor read, after its copy,
// while another thread restores; whatever order the two threads then take,
// the screen must end unmagnified.
TEST_F(MagnifierGateTest, ATickNeverLandsAfterTheResetOfItsStage) {
  attachWindowThread(window);
  {
    MutexLock lock(g_stage.mutex);
    g_stage.magActive = true;
    g_stage.targetRect = {50, 25, 550, 425};
    g_stage.monitorRect = {0, 0, 960, 540};
  }
  std::promise<void> tickPaused, releaseTick;
  std::shared_future<void> release = releaseTick.get_future().share();
  bool first = true;
  sim.setCursorReadHook([&] {
    if (!std::exchange(first, false)) return;
    tickPaused.set_value();
    release.wait();
  });

  std::thread tick([] { applyMagnificationTick(); });
  tickPaused.get_future().wait();
  std::future<void> restore = std::async(std::launch::async, [] { restoreStage(); });
  // Without the exclusion the restore would finish here and the tick would
  // then push its stale view. Give it the chance, then let the tick go on.
  restore.wait_for(std::chrono::milliseconds(200));
  releaseTick.set_value();
  tick.join();
  restore.get();
  magnifierDrain();

  SimDesktop::MagnifierView view = sim.magnifier();
  EXPECT_EQ(view.factor, 1.0f);
  EXPECT_EQ(view.x, 0);
  EXPECT_EQ(view.y, 0);
  EXPECT_EQ(view.effect, colorMatrixFor("normal"));
  EXPECT_EQ(sim.callsStartingWith("MagSetFullscreen").back().rfind("MagSetFullscreenColorEffect", 0), 0u);
}

}  // namespace
}  // namespace vistrel
