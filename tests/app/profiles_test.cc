#include "src/app/vision.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "src/core/filters.h"
#include "src/core/settings_codec.h"
#include "tests/app/stage_fixture.h"

namespace vistrel {
namespace {

class ProfileTest : public StageTest {
 protected:
  using SimTest::config;
};

TEST_F(ProfileTest, ComfortProfileWithNoStageSavesSpeaksAndWaitsToFilter) {
  std::string log = installRecorder("powershell");
  app.vision().setLowVisionProfile(true);
  EXPECT_EQ(config(), (StageConfig{"opticalStage", "fitScreen", "yellowOnBlack", true, true, true}));
  EXPECT_EQ(lastMessage(), "Low-vision profile on");
  EXPECT_TRUE(sim.scene.callsNamed("MagSetFullscreenColorEffect").empty());
  EXPECT_EQ(
      recorded(log, "VL_SAY="),
      std::vector<std::string>{"Low vision profile on. Tap Control twice to fill the screen with the window under "
                               "the pointer, and twice again to put it back."});
  std::string saved;
  ASSERT_TRUE(sim.system.readFile(app.settings().configPath(), &saved));
  EXPECT_EQ(saved, encodeStageConfig(config()));

  app.stage().toggle("fitScreen");
  EXPECT_EQ(sim.magnifier.magnifier().effect, colorMatrixFor("yellowOnBlack"));
}

TEST_F(ProfileTest, ProfilesDuringAStagePushTheirFilterAtOnce) {
  app.stage().toggle("fitScreen");
  app.vision().setLowVisionProfile(true);
  EXPECT_EQ(sim.magnifier.magnifier().effect, colorMatrixFor("yellowOnBlack"));
  app.vision().setLowVisionProfile(false);
  EXPECT_EQ(sim.magnifier.magnifier().effect, colorMatrixFor("normal"));
  EXPECT_TRUE(magActive());
}

TEST_F(ProfileTest, StudioProfileKeepsCuesClearsFiltersAndIsSpokenRegardless) {
  std::string log = installRecorder("powershell");
  app.vision().setLowVisionProfile(true);
  setConfig([](StageConfig& c) { c.filter = "grayscale"; });
  app.view().setColorEffect(colorMatrixFor("grayscale"));  // a filter on screen with no stage
  app.vision().setLowVisionProfile(false);
  EXPECT_EQ(config(), (StageConfig{"smartHybrid", "fitScreen", "normal", false, false, true}));
  EXPECT_EQ(lastMessage(), "Studio profile on");
  EXPECT_EQ(sim.magnifier.magnifier().effect, colorMatrixFor("normal"));
  EXPECT_THAT(recorded(log, "VL_SAY="), ::testing::Contains("Studio profile on."));
}

}  // namespace
}  // namespace vistrel
