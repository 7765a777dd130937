/*
 * Checks the extra zoom that multiplies a stage's fit: its range and steps, the keys and wheel
 * that change it, and how it is shown and spoken. Changes go in through adjustZoom, named actions
 * or simulated wheel input, and results are read from the live record, the last message and the
 * simulated magnifier. Some work finishes on other threads, so those tests wait for idle or for
 * the hook count before they check.
 */
#include "src/app/stage/stage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "src/base/win_constants.h"
#include "tests/app/stage_fixture.h"

namespace vistrel {
namespace {

using ZoomTest = StageTest;

TEST_F(ZoomTest, StepsWithinOneToTwelve) {
  setConfig("opticalStage");
  // Five steps of 0.5 from 1.0 give 3.5.
  for (int i = 0; i < 5; ++i) app.stage().adjustZoom(false, 0.5);
  EXPECT_EQ(zoom(), 3.5);
  // With true as its first argument the call goes back to 1.0 instead of adding the step.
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

TEST_F(ZoomTest, TheChosenStepWithinOneToTwelve) {
  setConfig("opticalStage");
  app.stage().toggle("fitScreen");  // on stage, each press reports its zoom
  struct Case {
    const char* step;
    int presses;
    double zoom;
    const char* message;
  };
  // Order matters here: the chosen step outlives its row, so the refused 0.3 still moves by 1 and
  // ends at 2.0. Twenty presses of 1 would reach 21 and stop at 12.
  for (const Case& c : std::vector<Case>{
           {"0.25", 1, 1.25, "Zoom 1.25x"},
           {"0.25", 6, 2.5, "Zoom 2.5x"},
           {"0.5", 3, 2.5, "Zoom 2.5x"},
           {"1", 4, 5.0, "Zoom 5.0x"},
           {"1", 20, 12.0, "Zoom 12.0x"},
           {"0.3", 1, 2.0, "Zoom 2.0x"},  // not a step: the last one chosen stays
       }) {
    app.actions().runNamed("zoomReset", "");
    app.actions().runNamed("zoomStep", c.step);
    for (int i = 0; i < c.presses; ++i) app.actions().runNamed("zoomIn", "");
    // Exact comparison works because 0.25, 0.5 and 1 add up without rounding in binary.
    EXPECT_EQ(zoom(), c.zoom) << c.step << " x" << c.presses;
    EXPECT_EQ(lastMessage(), c.message) << c.step << " x" << c.presses;
  }
  app.actions().runNamed("zoomStep", "0.25");
  app.actions().runNamed("zoomOut", "");
  EXPECT_EQ(zoom(), 1.75);
  EXPECT_EQ(app.settings().view().zoomStep, ZoomStep::kQuarter);
}

TEST_F(ZoomTest, CtrlAltWheelZoomsOnlyDuringAnOpticalStage) {
  startView();
  setConfig("opticalStage");
  // Returns true when the event goes on to the programs and false when it is swallowed. A delta of
  // 120 is one full wheel notch.
  auto wheel = [&](std::int16_t delta) { return sim.scene.mouseInput(WM_MOUSEWHEEL, {400, 250}, delta); };
  EXPECT_TRUE(wheel(120));  // no stage: no hook, the wheel is the programs'
  app.stage().toggle("fitScreen");
  waitFor([&] { return sim.desktop.inputHooks() == 1; });

  EXPECT_TRUE(wheel(120)) << "without Ctrl+Alt the wheel scrolls";
  sim.scene.setKeyDown(VK_CONTROL, true);
  EXPECT_TRUE(wheel(120)) << "Ctrl alone is the programs' zoom";
  sim.scene.setKeyDown(VK_MENU, true);
  EXPECT_FALSE(wheel(120)) << "eaten";
  // The wheel event returns before its zoom is applied, so the queued change has to finish first.
  app.waitIdleForTesting();
  EXPECT_EQ(zoom(), 1.5);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(wheel(40));  // a high-resolution wheel: three thirds make a step
  app.waitIdleForTesting();
  EXPECT_EQ(zoom(), 2.0);
  // Half a notch is left over, and the turn back must drop it: kept, 60 - 120 would be only -60,
  // no full step, and the zoom would stay at 2.0.
  EXPECT_FALSE(wheel(60));
  EXPECT_FALSE(wheel(-120));  // the other way starts again: one step out
  app.waitIdleForTesting();
  EXPECT_EQ(zoom(), 1.5);
  EXPECT_EQ(lastMessage(), "Zoom 1.5x");

  app.actions().runNamed("wheelZoom", "off");
  // Control and Alt are still down, so the setting alone lets the wheel through.
  EXPECT_TRUE(wheel(120));
  app.actions().runNamed("wheelZoom", "ctrlAlt");
  app.stage().restore();
  waitFor([&] { return sim.desktop.inputHooks() == 0; });
  EXPECT_TRUE(wheel(120));
  app.waitIdleForTesting();
  EXPECT_EQ(zoom(), 1.0);
}

TEST_F(ZoomTest, RaisingWithNoStageStartsAnOpticalStageAndSpeaksAfterIt) {
  std::string log = installRecorder("powershell");
  setConfig("smartHybrid", "normal", true);
  app.stage().adjustZoom(false, 0.5);
  EXPECT_TRUE(magActive());
  EXPECT_EQ(zoom(), 1.5);
  // The text on show is the stage's, although the zoom is what is spoken last.
  EXPECT_EQ(lastMessage(), "Magnified to fill the screen");
  std::vector<std::string> spoken = recorded(log, "VL_SAY=");
  // One cue at a time, the newest waiting: the zoom is spoken last (the
  // stage's cue, if it had started by then, first).
  ASSERT_FALSE(spoken.empty());
  EXPECT_EQ(spoken.back(), "1.5 x");
  EXPECT_LE(spoken.size(), 2u);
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
  noGlide();
  app.stage().toggle("fitScreen");  // 600 x 300 on 960 x 540: factor 1.6
  // The stage's own rendering must be over before the calls are cleared, or it would be counted
  // with the zoom's single transform.
  app.view().waitIdleForTesting();
  sim.scene.clearCalls();
  app.stage().adjustZoom(false, 0.5);
  app.view().waitIdleForTesting();
  EXPECT_EQ(sim.scene.callsNamed("MagSetFullscreenTransform").size(), 1u);
  // The fit factor times the extra zoom: 1.6 x 1.5 = 2.4.
  EXPECT_EQ(sim.magnifier.magnifier().factor, 2.4f);
  EXPECT_EQ(lastMessage(), "Zoom 1.5x");
}

TEST_F(ZoomTest, SpokenZoomAtTheTop) {
  std::string log = installRecorder("powershell");
  setConfig("opticalStage", "normal", true);
  app.stage().toggle("fitScreen");
  app.waitIdleForTesting();
  setZoom(12.0);
  // At the limit the zoom stays put, but the press is still reported and spoken.
  app.stage().adjustZoom(false, 0.5);
  EXPECT_EQ(lastMessage(), "Zoom 12.0x");
  EXPECT_EQ(recorded(log, "VL_SAY=").back(), "12.0 x");
}

}  // namespace
}  // namespace vistrel
