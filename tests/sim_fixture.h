// A simulated desktop installed as the platform, with the state record, the
// magnifier gate and the Esc hotkey reset around each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "src/platform/magnifier.h"
#include "src/platform/platform.h"
#include "src/platform/sim/sim_desktop.h"
#include "src/platform/window_thread.h"
#include "src/shell/esc_hotkey.h"
#include "src/speech/speech.h"
#include "src/stage/stage_state.h"
#include "src/stage/toggle.h"

namespace vistrel {

class SimTest : public ::testing::Test {
 protected:
  SimTest() {
    resetStageStateForTesting();
    magnifierResetForTesting();
    resetWindowThreadForTesting();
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

  // Puts a recording program of this name on PATH. Each run appends
  // "VL_SAY=<value or <unset>>", one "ARG=<argument>" line per argument and
  // "END" to the returned log file.
  std::string installRecorder(const std::string& name) {
    std::string dir = home + "/bin";
    std::string log = home + "/" + name + ".log";
    std::filesystem::create_directories(dir);
    // The lock keeps the lines of runs side by side from interleaving.
    std::ofstream(dir + "/" + name) << "#!/bin/sh\nexec 9>>'" << log
                                    << "'\nflock 9\n{ printf 'VL_SAY=%s\\n' \"${VL_SAY-<unset>}\"; "
                                       "for a in \"$@\"; do printf 'ARG=%s\\n' \"$a\"; done; echo END; } >&9\n";
    std::filesystem::permissions(dir + "/" + name, std::filesystem::perms::owner_all);
    sim.setEnv("PATH", dir);
    return log;
  }

  // The values of the lines starting with prefix in a recorder's log.
  std::vector<std::string> recorded(const std::string& log, const std::string& prefix) {
    waitForSpeechTasksForTesting();
    std::ifstream in(log);
    std::vector<std::string> values;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(prefix, 0) == 0) values.push_back(line.substr(prefix.size()));
    }
    return values;
  }

  // Initialises the magnifier on this thread, as start-up does.
  void magnifierReady() { g_stage.magReady = magnifierInitialize(); }

  SimDesktop sim;
  std::string home;
};

}  // namespace vistrel
