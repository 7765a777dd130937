// A simulated desktop installed as the platform, with the state record, the
// magnifier gate and the Esc hotkey reset around each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "windows/platform/magnifier.h"
#include "windows/platform/platform.h"
#include "windows/platform/sim/sim_desktop.h"
#include "windows/shell/esc_hotkey.h"
#include "windows/speech/speech.h"
#include "windows/stage/stage_state.h"
#include "windows/stage/toggle.h"

namespace vistrel {

class SimTest : public ::testing::Test {
 protected:
  SimTest() {
    resetStageStateForTesting();
    magnifierResetForTesting();
    resetEscHotkeyForTesting();
    setOpticalStageListener(nullptr);
    // Nothing launches a real PowerShell or writes into the real home.
    sim.setEnv("PATH", "");
    home = makeTempDir();
    sim.setEnv("USERPROFILE", home);
    setPlatform(&sim);
  }
  ~SimTest() override {
    waitForSpeechTasksForTesting();
    setPlatform(nullptr);
    std::string command = "rm -rf '" + home + "'";
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << "could not remove " << home;
  }

  static std::string makeTempDir() {
    char pattern[] = "/tmp/vistrel-test-XXXXXX";
    const char* dir = ::mkdtemp(pattern);
    return dir ? dir : "/tmp";
  }

  // Initialises the magnifier on this thread, as start-up does.
  void magnifierReady() { g_stage.magReady = magnifierInitialize(); }

  SimDesktop sim;
  std::string home;
};

}  // namespace vistrel
