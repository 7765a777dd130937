#include "src/core/filters.h"

#include <gtest/gtest.h>

#include "src/core/settings_codec.h"
#include "tests/app_fixture.h"

namespace vistrel {
namespace {

class CycleFilterTest : public SimTest {
 protected:
  std::string filter() { return std::string(config().filter.text()); }
};

TEST_F(CycleFilterTest, VisitsTheFiveFiltersPushingAndSavingEach) {
  magnifierReady();
  std::vector<std::string> seen;
  for (int i = 0; i < 5; ++i) {
    app.vision().cycleFilter();
    seen.push_back(filter());
    EXPECT_EQ(sim.magnifier.magnifier().effect, colorMatrixFor(filter())) << filter();
    std::string saved;
    ASSERT_TRUE(sim.system.readFile(app.settings().configPath(), &saved));
    EXPECT_NE(saved.find("\"filterMode\": \"" + filter() + "\""), std::string::npos);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"smartInvert", "yellowOnBlack", "amberNight", "grayscale", "normal"}));
  // Back at "normal" with no stage: the identity replaced the grayscale on screen.
  EXPECT_EQ(sim.magnifier.magnifier().colorEffectCalls, 5);
  EXPECT_EQ(lastMessage(), "Filter: normal colours");
}

// What the user sees comes first: each way of changing the filter has it on
// screen before the settings file is written (and flushed to disk).
TEST_F(CycleFilterTest, TheFilterIsOnScreenBeforeItIsSaved) {
  magnifierReady();
  std::vector<magColorEffect> onScreenAtSave;
  system.setSaveHook([&](const std::string& path) {
    // The settings file's saves only: a cue's worker may write the log meanwhile.
    if (path.find("config.json") != std::string::npos) onScreenAtSave.push_back(sim.magnifier.magnifier().effect);
  });
  app.vision().cycleFilter();
  app.actions().runNamed("filter", "amberNight");
  app.vision().setLowVisionProfile(false);
  system.setSaveHook(nullptr);
  EXPECT_EQ(onScreenAtSave, (std::vector<magColorEffect>{colorMatrixFor("smartInvert"), colorMatrixFor("amberNight"),
                                                         colorMatrixFor("normal")}));
}

TEST_F(CycleFilterTest, UnknownFilterCyclesToNormal) {
  setConfig([](StageConfig& c) { c.filter = "Grayscale"; });
  app.vision().cycleFilter();
  EXPECT_EQ(filter(), "normal");
}

TEST_F(CycleFilterTest, MagnifierNotReadyStillChangesSavesAndSpeaks) {
  std::string log = installRecorder("powershell");
  setConfig([](StageConfig& c) { c.spokenCues = true; });
  app.vision().cycleFilter();
  EXPECT_TRUE(sim.scene.callsNamed("MagSetFullscreenTransform").empty());
  EXPECT_EQ(filter(), "smartInvert");
  EXPECT_EQ(recorded(log, "VL_SAY="), std::vector<std::string>{"Filter: smart invert"});
}

}  // namespace
}  // namespace vistrel
