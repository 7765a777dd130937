/*
 * Drives adjustZoom through the stage fixture and checks the zoom, the magnifier and the last
 * message it leaves. Its first argument resets the zoom to 1.0; otherwise the second is added as a
 * signed step. A raise with no stage on starts an optical one, while a lowering or a reset then
 * only reports.
 */
#include "src/app/stage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/app/stage_fixture.h"

namespace vistrel {
namespace {

using ZoomTest = StageTest;

TEST_F(ZoomTest, StepsWithinOneToTwelve) {
  setConfig("opticalStage");
  // Five steps of 0.5 from 1.0 give 3.5.
  for (int i = 0; i < 5; ++i) app.stage().adjustZoom(false, 0.5);
  EXPECT_EQ(zoom(), 3.5);
  app.stage().adjustZoom(true, 0);
  EXPECT_EQ(zoom(), 1.0);
  EXPECT_EQ(lastMessage(), "Zoom 1.0x");
  app.stage().adjustZoom(false, -0.5);
  EXPECT_EQ(zoom(), 1.0);
  EXPECT_EQ(lastMessage(), "Zoom 1.0x");
  setZoom(12.0);
  app.stage().adjustZoom(false, 0.5);
  EXPECT_EQ(zoom(), 12.0);
}

TEST_F(ZoomTest, RaisingWithNoStageStartsAnOpticalStageAndSpeaksAfterIt) {
  std::string log = installRecorder("powershell");
  setConfig("smartHybrid", "normal", true);
  // The magnifier serves this stage even though smartHybrid is configured.
  app.stage().adjustZoom(false, 0.5);
  EXPECT_TRUE(magActive());
  EXPECT_EQ(zoom(), 1.5);
  EXPECT_EQ(lastMessage(), "Optical Stage active (fitScreen)");
  std::vector<std::string> spoken = recorded(log, "VL_SAY=");
  ASSERT_EQ(spoken.size(), 2u);
  // Both are started in order; they may finish in either order.
  EXPECT_THAT(spoken, ::testing::UnorderedElementsAre("Optical full screen stage", "1.5 x"));
}

TEST_F(ZoomTest, LoweringWithNoStageOnlyReports) {
  sim.scene.clearCalls();
  app.stage().adjustZoom(false, -0.5);
  app.stage().adjustZoom(true, 0);
  EXPECT_FALSE(magActive());
  EXPECT_TRUE(sim.scene.calls().empty());
  EXPECT_EQ(lastMessage(), "Zoom 1.0x");
}

TEST_F(ZoomTest, ZoomDuringAStageRendersAtOnce) {
  app.stage().toggle("fitScreen");  // 600 x 300 on 960 x 540: factor 1.6
  sim.scene.clearCalls();
  app.stage().adjustZoom(false, 0.5);
  EXPECT_EQ(sim.scene.callsNamed("MagSetFullscreenTransform").size(), 1u);
  // The zoom multiplies the stage's own factor: 1.6 x 1.5 = 2.4.
  EXPECT_EQ(sim.magnifier.magnifier().factor, 2.4f);
  EXPECT_EQ(lastMessage(), "Zoom 1.5x");
}

TEST_F(ZoomTest, SpokenZoomAtTheTop) {
  std::string log = installRecorder("powershell");
  setConfig("opticalStage", "normal", true);
  app.stage().toggle("fitScreen");
  // The stage's own speech must finish first: two recorder runs may end in either order, and
  // back() below has to be the zoom's.
  app.waitIdleForTesting();
  setZoom(12.0);
  app.stage().adjustZoom(false, 0.5);
  EXPECT_EQ(lastMessage(), "Zoom 12.0x");
  EXPECT_EQ(recorded(log, "VL_SAY=").back(), "12.0 x");
}

}  // namespace
}  // namespace vistrel
