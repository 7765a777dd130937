#include "src/core/transform.h"

#include <gtest/gtest.h>

#include "tests/app_fixture.h"

namespace vistrel {
namespace {

constexpr rect kMonitor{0, 0, 960, 540};
constexpr rect kWindow{50, 25, 550, 425};  // 500 x 400

class TickTest : public SimTest {
 protected:
  void stage(bool active) {
    LiveStage live;
    live.magActive = active;
    live.targetRect = kWindow;
    live.monitorRect = kMonitor;
    live.fitMode = "fitScreen";
    app.stage().setLiveForTesting(live);
  }
};

TEST_F(TickTest, PushesTheViewForTheCursor) {
  magnifierReady();
  noGlide();
  stage(true);
  sim.scene.setCursor({480, 270});
  app.view().refresh();
  app.view().waitIdleForTesting();
  // The stage coming on and the refresh may each take a pass of their own
  // on a busy machine, and a refresh pushes again even when nothing moved:
  // every push is the one view.
  std::vector<SimCall> pushes = sim.scene.callsNamed("MagSetFullscreenTransform");
  ASSERT_FALSE(pushes.empty());
  for (const SimCall& push : pushes) EXPECT_EQ(push, SimCall::of("MagSetFullscreenTransform", 1.35f, 0, 25));
}

TEST_F(TickTest, NoStageReadsNothingAndPushesNothing) {
  magnifierReady();
  stage(false);
  app.view().refresh();
  app.view().waitIdleForTesting();
  EXPECT_TRUE(sim.scene.callsNamed("GetCursorPos").empty());
  EXPECT_TRUE(sim.scene.callsNamed("MagSetFullscreenTransform").empty());
}

TEST_F(TickTest, NoMagnifierReadsNothingAndPushesNothing) {
  sim.magnifier.setMagnifierAvailable(false);
  magnifierReady();
  noGlide();
  stage(true);
  app.view().refresh();
  app.view().waitIdleForTesting();
  EXPECT_TRUE(sim.scene.callsNamed("GetCursorPos").empty());
  EXPECT_TRUE(sim.scene.callsNamed("MagSetFullscreenTransform").empty());
}

}  // namespace
}  // namespace vistrel
