/*
 * Switches the low-vision profile on and off, with and without a stage, and checks what each
 * switch leaves in the shared configuration, on the simulated magnifier and in the recorded
 * speech. The profile's filter reaches the screen at once during a stage, and otherwise when the
 * next one starts.
 */
#include "src/vision/profiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "src/settings/settings.h"
#include "src/vision/filters.h"
#include "tests/stage/stage_fixture.h"

namespace vistrel {
namespace {

class ProfileTest : public StageTest {
 protected:
  // Returns a copy taken under the mutex, so a test can compare it after the lock is gone.
  StageConfig config() {
    MutexLock lock(g_stage.mutex);
    return g_stage.config;
  }
};

TEST_F(ProfileTest, ComfortProfileWithNoStageSavesSpeaksAndWaitsToFilter) {
  std::string log = installRecorder("powershell");
  enableLowVisionProfile(true);
  EXPECT_EQ(config(), (StageConfig{"opticalStage", "fitScreen", "yellowOnBlack", true, true, true}));
  EXPECT_EQ(lastMessage(), "Low-Vision Comfort Mode active");
  // Colouring the whole desktop waits for a stage; until then the filter is just stored.
  EXPECT_TRUE(sim.callsStartingWith("MagSetFullscreenColorEffect").empty());
  EXPECT_EQ(recorded(log, "VL_SAY="),
            std::vector<std::string>{"Low vision comfort mode enabled. Double tap Control to toggle full screen."});
  std::string saved;
  ASSERT_TRUE(sim.readFile(configPath(), &saved));
  EXPECT_EQ(saved, encodeStageConfig(config()));

  toggleStage("fitScreen");
  EXPECT_EQ(sim.magnifier().effect, colorMatrixFor("yellowOnBlack"));
}

TEST_F(ProfileTest, ProfilesDuringAStagePushTheirFilterAtOnce) {
  toggleStage("fitScreen");
  enableLowVisionProfile(true);
  EXPECT_EQ(sim.magnifier().effect, colorMatrixFor("yellowOnBlack"));
  enableLowVisionProfile(false);
  EXPECT_EQ(sim.magnifier().effect, colorMatrixFor("normal"));
  EXPECT_TRUE(magActive());
}

TEST_F(ProfileTest, StudioProfileKeepsCuesClearsFiltersAndIsSpokenRegardless) {
  std::string log = installRecorder("powershell");
  enableLowVisionProfile(true);
  {
    // The inner braces release the mutex before the calls that follow; config() takes the same
    // one.
    MutexLock lock(g_stage.mutex);
    g_stage.config.FilterMode = "grayscale";
  }
  applyColorFilter("grayscale");  // a filter on screen with no stage
  enableLowVisionProfile(false);
  EXPECT_EQ(config(), (StageConfig{"smartHybrid", "fitScreen", "normal", false, false, true}));
  EXPECT_EQ(lastMessage(), "Studio Mode active");
  EXPECT_EQ(sim.magnifier().effect, colorMatrixFor("normal"));
  // Contains, because the first profile's sentence is in the recording too.
  EXPECT_THAT(recorded(log, "VL_SAY="), ::testing::Contains("Studio mode enabled."));
}

}  // namespace
}  // namespace vistrel
