// Toggles, restores, zoom steps and ticks from several threads at once, as
// the window thread, the server and the watcher make them. Run under
// ThreadSanitizer by the test command.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "src/stage/transform.h"
#include "src/stage/watcher.h"
#include "src/stage/zoom.h"
#include "src/vision/filters.h"
#include "tests/stage/stage_fixture.h"

namespace vistrel {
namespace {

using StageStress = StageTest;

TEST_F(StageStress, ConcurrentCommandsKeepTheInvariants) {
  windowHandle second = sim.addWindow({700, 50, 950, 300}, WS_THICKFRAME);
  startView();
  setConfig("smartHybrid");
  std::atomic<bool> zoomOutOfRange{false};
  auto worker = [&](int seed) {
    for (int i = 0; i < 300; ++i) {
      switch ((i * 7 + seed) % 6) {
        case 0: toggleStage("fitScreen"); break;
        case 1: toggleStage("fitHorizontalWidth"); break;
        case 2: adjustZoom(false, 0.5); break;
        case 3: adjustZoom(false, -0.5); break;
        case 4: viewRefresh(); break;
        case 5:
          if (i % 30 == 5) restoreStage();
          break;
      }
      MutexLock lock(g_stage.mutex);
      if (g_stage.extraZoom < 1.0 || g_stage.extraZoom > 12.0) zoomOutOfRange = true;
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(worker, t);
  // The filter changes under the stages, as the API's "filter" action does,
  // so optical stages push a colour that a restore must clear.
  threads.emplace_back([] {
    for (int i = 0; i < 300; ++i) {
      MutexLock lock(g_stage.mutex);
      g_stage.config.FilterMode = (i % 2) ? "grayscale" : "normal";
    }
  });
  for (int i = 0; i < 200; ++i) {
    sim.setCursor({(i % 2) ? 400 : 800, 200});  // over either window
    std::this_thread::yield();
  }
  for (std::thread& t : threads) t.join();

  restoreStage();
  waitForViewIdleForTesting();
  EXPECT_FALSE(zoomOutOfRange);
  EXPECT_TRUE(savedRects().empty());
  EXPECT_EQ(sim.windowRect(window), kWindowRect);
  EXPECT_EQ(sim.windowRect(second), (rect{700, 50, 950, 300}));
  SimDesktop::MagnifierView view = sim.magnifier();
  EXPECT_EQ(view.factor, 1.0f);
  EXPECT_EQ(view.x, 0);
  EXPECT_EQ(view.y, 0);
  EXPECT_EQ(view.effect, colorMatrixFor("normal"));
  EXPECT_EQ(view.wrongThreadCalls, 0);
}

// A window that stops answering holds the command that moves it, and only
// that one: the view keeps ticking, and a stage of another window goes
// through while the hung window's move is still blocked.
TEST_F(StageStress, AHungWindowDelaysOnlyTheCommandsAimedAtIt) {
  windowHandle responsive = sim.addWindow({700, 50, 950, 300}, WS_THICKFRAME);
  startView();
  setConfig("smartHybrid");
  sim.hangWindow(window);
  std::thread hung([] { toggleStage("fitScreen"); });  // the cursor is over the hung window
  waitFor([&] { return sim.blockedWindowMoves() == 1; });

  sim.setCursor({800, 200});
  toggleStage("fitScreen");
  EXPECT_EQ(sim.windowRect(responsive), (rect{0, 0, 960, 520})) << "staged while the other move hangs";
  toggleStage("fitScreen");
  EXPECT_EQ(sim.windowRect(responsive), (rect{700, 50, 950, 300}));

  setConfig("opticalStage");
  toggleStage("fitScreen");  // optical, on the responsive window
  int before = sim.magnifier().transformCalls;
  waitFor([&] { return sim.magnifier().transformCalls >= before + 5; });  // the view ticks on

  std::thread restore([] { restoreStage(); });  // its native part waits for the hung window
  waitFor([&] { return !magActive(); });
  waitForViewIdleForTesting();
  EXPECT_EQ(sim.magnifier().factor, 1.0f) << "the optical part of a restore does not wait";

  sim.releaseHungWindow(window);
  hung.join();
  restore.join();
  EXPECT_TRUE(savedRects().empty());
  EXPECT_EQ(sim.windowRect(window), kWindowRect) << "the hung window's stage was undone by the restore after it";
}

}  // namespace
}  // namespace vistrel
