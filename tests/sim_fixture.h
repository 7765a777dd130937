// A simulated desktop installed as the platform, with the state record, the
// magnifier gate and the Esc hotkey reset around each test.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "src/commands/command.h"
#include "src/commands/key_bindings.h"
#include "src/platform/platform.h"
#include "src/platform/sim/sim_desktop.h"
#include "src/platform/window_thread.h"
#include "src/shell/esc_hotkey.h"
#include "src/speech/speech.h"
#include "src/stage/stage_state.h"
#include "src/stage/toggle.h"
#include "src/stage/view.h"

namespace vistrel {

class SimTest : public ::testing::Test {
 protected:
  SimTest() {
    resetStageStateForTesting();
    resetViewForTesting();
    resetWindowThreadForTesting();
    resetKeyBindingsForTesting();
    resetEscHotkeyForTesting();
    setOpticalStageListener(nullptr);
    // Nothing launches a real PowerShell or writes into the real home.
    sim.setEnv("PATH", "");
    home = makeTempDir();
    sim.setEnv("USERPROFILE", home);
    setPlatform(&sim);
  }
  ~SimTest() override {
    waitForDispatchedCommandsForTesting();
    resetViewForTesting();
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
    // The lock keeps the lines of runs side by side from interleaving; the
    // recorder runs with PATH set to its own folder, so flock is named in full.
    std::ofstream(dir + "/" + name) << "#!/bin/sh\nexec 9>>'" << log
                                    << "'\n/usr/bin/flock 9\n{ printf 'VL_SAY=%s\\n' \"${VL_SAY-<unset>}\"; "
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

  // Initialises the magnifier on this thread, which then makes every
  // magnifier call itself: no view thread.
  void magnifierReady() { g_stage.magReady = initializeViewOnThisThread(); }

  // Starts the view thread, as start-up does.
  void startView() { g_stage.magReady = startViewThread(); }

  // Waits, with a generous limit, until condition() holds.
  template <typename Condition>
  void waitFor(Condition condition) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "condition not reached";
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  SimDesktop sim;
  std::string home;
};

}  // namespace vistrel
