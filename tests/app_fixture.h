// An App on a simulated desktop of its own: `SimOs sim; App app(os)`, with
// the desktop and the system wrapped so a test can make windows hang and
// saves fail. Nothing launches a real PowerShell or writes into the real
// home.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "src/app/app.h"
#include "src/os/sim/sim_os.h"
#include "tests/os/fault_os.h"

namespace vistrel {

// A Front that records what the App asked of it.
class RecordingFront final : public Front {
 public:
  windowHandle ownWindow() override { return window.load(); }
  void opticalStageChanged() override { ++stageChanges; }
  void statusChanged() override {
    ++statusChanges;
    if (onStatusChanged) onStatusChanged();
  }
  void keyBindingsChanged() override { ++keyChanges; }
  void openControlPage() override { ++pagesOpened; }
  void quit() override { ++quits; }

  std::atomic<windowHandle> window{};
  std::atomic<int> stageChanges{0};
  std::atomic<int> statusChanges{0};
  std::function<void()> onStatusChanged;  // set before the front is attached
  std::atomic<int> keyChanges{0};
  std::atomic<int> pagesOpened{0};
  std::atomic<int> quits{0};
};

class SimTest : public ::testing::Test {
 protected:
  SimTest() {
    sim.system.setEnv("PATH", "");
    home = makeTempDir();
    sim.system.setEnv("USERPROFILE", home);
  }
  ~SimTest() override {
    app.shutdown();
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
                                       "for v in VL_RATE VL_VOLUME VL_VOICE; do /usr/bin/printenv $v >/dev/null && "
                                       "printf '%s=%s\\n' $v \"$(/usr/bin/printenv $v)\"; done; "
                                       "for a in \"$@\"; do printf 'ARG=%s\\n' \"$a\"; done; echo END; } >&9\n";
    std::filesystem::permissions(dir + "/" + name, std::filesystem::perms::owner_all);
    sim.system.setEnv("PATH", dir);
    // A recorder is no resident speaker: every request as one PowerShell.
    if (name == "powershell") app.speech().useResidentSpeakerForTesting(false);
    return log;
  }

  // The values of the lines starting with prefix in a recorder's log.
  std::vector<std::string> recorded(const std::string& log, const std::string& prefix) {
    app.waitIdleForTesting();
    std::ifstream in(log);
    std::vector<std::string> values;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(prefix, 0) == 0) values.push_back(line.substr(prefix.size()));
    }
    return values;
  }

  // Loads the settings and starts the view thread.
  void magnifierReady() { app.startViewForTesting(); }
  // No zoom glide: each view is pushed as it is.
  void noGlide() {
    app.settings().updateView([](ViewSettings& v) { v.smoothZoom = false; });
  }

  // Starts the view thread, as start-up does.
  void startView() { app.view().start(); }

  // Waits, with a generous limit, until condition() holds.
  template <typename Condition>
  void waitFor(Condition condition) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "condition not reached";
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // The command line of each process started, oldest first.
  std::vector<std::string> launches() {
    std::vector<std::string> lines;
    for (const SimCall& call : sim.scene.callsNamed("CreateProcessW")) {
      lines.push_back(std::get<std::string>(call.args.at(0)));
    }
    return lines;
  }

  std::string lastMessage() { return app.status().lastMessage(); }
  bool magActive() { return app.stage().live().magActive; }
  // The settings as they are now.
  StageConfig config() { return app.settings().config(); }
  void setConfig(const std::function<void(StageConfig&)>& change) { app.settings().updateConfig(change); }

  SimOs sim;
  FaultyDesktop desktop{sim.desktop};
  FaultySystem system{sim.system};
  std::string home;
  App app{Os{desktop, sim.shell, sim.magnifier, sim.clock, system}};
};

}  // namespace vistrel
