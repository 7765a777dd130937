// Toggles, restores, zoom steps and ticks from several threads at once, as
// the window thread, the server and the watcher make them. Run under
// ThreadSanitizer by the test command.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "src/app/stage/stage.h"
#include "src/app/stage/watcher.h"
#include "src/core/filters.h"
#include "src/core/transform.h"
#include "tests/app/stage_fixture.h"

namespace vistrel {
namespace {

using StageStress = StageTest;

TEST_F(StageStress, ConcurrentCommandsKeepTheInvariants) {
  windowHandle second = sim.scene.addWindow({700, 50, 950, 300}, WS_THICKFRAME);
  startView();
  setConfig("smartHybrid");
  std::atomic<bool> zoomOutOfRange{false};
  auto worker = [&](int seed) {
    for (int i = 0; i < 300; ++i) {
      switch ((i * 7 + seed) % 6) {
        case 0: app.stage().toggle("fitScreen"); break;
        case 1: app.stage().toggle("fitHorizontalWidth"); break;
        case 2: app.stage().adjustZoom(false, 0.5); break;
        case 3: app.stage().adjustZoom(false, -0.5); break;
        case 4: app.view().refresh(); break;
        case 5:
          if (i % 30 == 5) app.stage().restore();
          break;
      }
      double zoom = this->zoom();
      if (zoom < 1.0 || zoom > 12.0) zoomOutOfRange = true;
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(worker, t);
  // The filter changes under the stages, as the API's "filter" action does,
  // so optical stages push a colour that a restore must clear.
  threads.emplace_back([this] {
    for (int i = 0; i < 300; ++i) {
      setConfig([i](StageConfig& c) { c.filter = (i % 2) ? "grayscale" : "normal"; });
    }
  });
  for (int i = 0; i < 200; ++i) {
    sim.scene.setCursor({(i % 2) ? 400 : 800, 200});  // over either window
    std::this_thread::yield();
  }
  for (std::thread& t : threads) t.join();

  app.stage().restore();
  app.view().waitIdleForTesting();
  EXPECT_FALSE(zoomOutOfRange);
  EXPECT_TRUE(savedRects().empty());
  EXPECT_EQ(sim.scene.windowRect(window), kWindowRect);
  EXPECT_EQ(sim.scene.windowRect(second), (rect{700, 50, 950, 300}));
  SimMagnifier::View view = sim.magnifier.magnifier();
  EXPECT_EQ(view.factor, 1.0f);
  EXPECT_EQ(view.x, 0);
  EXPECT_EQ(view.y, 0);
  EXPECT_EQ(view.effect, colorMatrixFor("normal"));
  EXPECT_EQ(view.wrongThreadCalls, 0);
}

// A window that stops answering holds the command that moves it, and only
// that one: the view keeps ticking, and a stage of another window goes
// through while the hung window's move is still blocked.
// A poller reading the status while optical stages come and go never sees
// a stage on screen beside the message from before it ("Restored").
TEST_F(StageStress, TheStatusIsOneSnapshot) {
  setConfig("opticalStage");
  std::atomic<bool> done{false};
  std::atomic<int> seenOn{0};
  std::vector<StatusInputs> mixed;  // the poller's alone until it is joined
  std::thread poller([&] {
    for (; !done; std::this_thread::yield()) {
      StatusInputs status = app.statusInputs();
      if (!status.magActive) continue;
      ++seenOn;
      if (status.lastMessage != "Magnified to fill the screen") mixed.push_back(status);
    }
  });
  for (int i = 0; i < 40; ++i) {
    app.stage().toggle("fitScreen");
    int seen = seenOn;
    waitFor([&] { return seenOn > seen; });
    app.stage().restore();
  }
  done = true;
  poller.join();
  ASSERT_TRUE(mixed.empty()) << "magActive " << mixed.front().magActive << " beside \"" << mixed.front().lastMessage
                             << "\"";
}

TEST_F(StageStress, AHungWindowDelaysOnlyTheCommandsAimedAtIt) {
  windowHandle responsive = sim.scene.addWindow({700, 50, 950, 300}, WS_THICKFRAME);
  startView();
  setConfig("smartHybrid");
  desktop.hangWindow(window);
  std::thread hung([this] { app.stage().toggle("fitScreen"); });  // the cursor is over the hung window
  waitFor([&] { return desktop.blockedWindowMoves() == 1; });

  sim.scene.setCursor({800, 200});
  app.stage().toggle("fitScreen");
  EXPECT_EQ(sim.scene.windowRect(responsive), (rect{0, 0, 960, 520})) << "staged while the other move hangs";
  app.stage().toggle("fitScreen");
  EXPECT_EQ(sim.scene.windowRect(responsive), (rect{700, 50, 950, 300}));

  setConfig("opticalStage");
  app.stage().toggle("fitScreen");  // optical, on the responsive window
  int before = sim.magnifier.magnifier().transformCalls;
  waitFor([&] { return sim.magnifier.magnifier().transformCalls >= before + 5; });  // the view ticks on

  std::thread restore([this] { app.stage().restore(); });  // its native part waits for the hung window
  waitFor([&] { return !magActive(); });
  app.view().waitIdleForTesting();
  EXPECT_EQ(sim.magnifier.magnifier().factor, 1.0f) << "the optical part of a restore does not wait";

  desktop.releaseHungWindow(window);
  hung.join();
  restore.join();
  EXPECT_TRUE(savedRects().empty());
  EXPECT_EQ(sim.scene.windowRect(window), kWindowRect) << "the hung window's stage was undone by the restore after it";
}

}  // namespace
}  // namespace vistrel
