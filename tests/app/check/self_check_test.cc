// "Check this PC" on the simulated desktop: a PC where everything works,
// then each way a check can fail, each with its sentence and what to do.
#include "src/app/check/self_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "src/base/win_constants.h"
#include "src/core/check_report.h"
#include "tests/app_fixture.h"

namespace vistrel {
namespace {

class SelfCheckTest : public SimTest {
 protected:
  SelfCheckTest() {
    setUpDefaultScene(sim.scene);
    magnifierReady();
  }

  // A stand-in PowerShell: its first lines, then each request logged.
  void installSpeaker(const std::string& lines) {
    std::string dir = home + "/bin";
    speakerLog = home + "/speaker.log";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/powershell") << "#!/bin/sh\nprintf '" << lines
                                       << "'\nwhile IFS= read -r line; do echo \"$line\" >> '" << speakerLog
                                       << "'; done\n";
    std::filesystem::permissions(dir + "/powershell", std::filesystem::perms::owner_all);
    sim.system.setEnv("PATH", dir);
  }
  void installWorkingSpeaker() { installSpeaker("mode FullLanguage\\ninstalled WmlyYQ== en-US\\nready\\n"); }

  static const CheckResult& find(const CheckReport& report, const std::string& id) {
    for (const CheckResult& check : report.checks) {
      if (check.id == id) return check;
    }
    static const CheckResult none;
    ADD_FAILURE() << "no check " << id;
    return none;
  }
  static std::string fact(const CheckResult& check, const std::string& name) {
    for (const auto& [key, value] : check.facts) {
      if (key == name) return value;
    }
    return "<none>";
  }
  std::vector<std::string> speakerLines() {
    std::ifstream in(speakerLog);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::string speakerLog;
};

TEST_F(SelfCheckTest, AWellSetUpPcPassesEveryCheckAndEverythingIsPutBack) {
  installWorkingSpeaker();
  windowHandle window = sim.scene.addWindow({100, 100, 700, 400}, WS_THICKFRAME);
  sim.scene.setForeground(window);
  SimMagnifier::View before = sim.magnifier.magnifier();

  CheckReport report = app.checkThisPc(/*inRunningProgram=*/false);

  std::vector<std::string> ids;
  for (const CheckResult& check : report.checks) {
    ids.push_back(check.id);
    EXPECT_EQ(check.state, CheckState::kOk) << check.id << ": " << check.sentence;
    EXPECT_FALSE(check.sentence.empty()) << check.id;
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"windows", "magnifier", "nativeStage", "reading", "session", "keys",
                                           "speech", "program"}));
  EXPECT_LT(report.seconds, 15.0);
  EXPECT_EQ(fact(find(report, "windows"), "Monitor 1"),
            "1920 x 1080 at 0, 0; work area 1920 x 1040; 96 DPI (100 %); primary");
  EXPECT_EQ(fact(find(report, "nativeStage"), "Gaps to the work area (left, top, right, bottom)"), "0, 0, 0, 0 pixels");
  EXPECT_EQ(fact(find(report, "nativeStage"), "Put back"), "to the pixel");
  EXPECT_EQ(fact(find(report, "speech"), "Voice 1"), "Zira (en-US)");
  // The pushes were of what the screen showed, which it still shows.
  SimMagnifier::View after = sim.magnifier.magnifier();
  EXPECT_EQ(after.factor, before.factor);
  EXPECT_EQ(after.effect, before.effect);
  EXPECT_GT(after.transformCalls, before.transformCalls + 30) << "a second of pushes";
  // Its window is gone, and the foreground window is the one it was.
  EXPECT_EQ(sim.scene.foregroundWindow(), window);
  EXPECT_EQ(sim.scene.callsNamed("DestroyWindow").size(), 1u);
  // One silent sentence.
  waitFor([&] { return speakerLines().size() >= 2; });
  EXPECT_EQ(speakerLines()[0], "voice 2 0 ");
  // Kept in check.json, and no main feature is said to be unusable.
  std::string kept = app.lastCheckReport();
  EXPECT_EQ(kept, encodeCheckReport(report));
  EXPECT_EQ(unusableFeaturesIn(kept), std::vector<Feature>{});
  EXPECT_EQ(app.statusInputs().checkProblem, "");
}

struct Failure {
  const char* name;
  std::function<void(SimOs&, App&)> arrange;
  const char* id;
  CheckState state;
  const char* sentence;  // a part of it
  Feature unusable;
};

void PrintTo(const Failure& failure, std::ostream* out) { *out << failure.name; }

class SelfCheckFailure : public SelfCheckTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(SelfCheckFailure, SaysWhatIsWrongAndWhatToDo) {
  const Failure& failure = GetParam();
  installWorkingSpeaker();
  failure.arrange(sim, app);
  CheckReport report = app.checkThisPc(/*inRunningProgram=*/false);
  const CheckResult& check = find(report, failure.id);
  EXPECT_EQ(check.state, failure.state) << check.sentence;
  EXPECT_NE(check.sentence.find(failure.sentence), std::string::npos) << check.sentence;
  EXPECT_FALSE(check.advice.empty()) << "what to do";
  EXPECT_EQ(check.unusable, failure.unusable);
  // The status line says so while a main feature is unusable.
  EXPECT_EQ(app.statusInputs().checkProblem.empty(), failure.unusable == Feature::kNone)
      << app.statusInputs().checkProblem;
  for (const CheckResult& other : report.checks) {
    if (other.id != failure.id && other.id != "reading") {
      EXPECT_NE(other.state, CheckState::kFailed) << other.id << " is its own: " << other.sentence;
    }
  }
}

MachineFacts factsWith(std::string awareness, std::vector<MonitorFacts> monitors) {
  return MachineFacts{10, 0, 22631, std::move(awareness), std::move(monitors), std::uint64_t{1} << 30};
}

INSTANTIATE_TEST_SUITE_P(
    EachWay, SelfCheckFailure,
    ::testing::Values(Failure{"NoMagnifier",
                              [](SimOs& sim, App& app) {
                                sim.magnifier.setMagnifierAvailable(false);
                                app.view().stop();
                                app.view().start();
                              },
                              "magnifier", CheckState::kFailed, "could not be started", Feature::kMagnifier},
                      Failure{"AnotherMagnifier", [](SimOs& sim, App&) { sim.magnifier.setTransformRefused(true); },
                              "magnifier", CheckState::kFailed, "Another magnifier holds the screen",
                              Feature::kMagnifier},
                      Failure{"EveryKeyTaken",
                              [](SimOs& sim, App& app) {
                                for (const BoundKey& key : app.keys().boundKeys())
                                  sim.shell.takeHotkey(key.combo.modifiers, key.combo.key);
                              },
                              "keys", CheckState::kFailed, "Every key Vistrel uses is taken", Feature::kKeys},
                      Failure{"OneKeyTaken", [](SimOs& sim, App&) { sim.shell.takeHotkey(0, VK_F3); }, "keys",
                              CheckState::kWarning, "1 of ", Feature::kNone},
                      Failure{"SpeechBlocked",
                              [](SimOs& sim, App&) {
                                std::string dir = sim.system.getEnv("PATH");
                                std::ofstream(dir + "/powershell")
                                    << "#!/bin/sh\necho 'mode ConstrainedLanguage'\nsleep 5\n";
                              },
                              "speech", CheckState::kFailed, "script policy", Feature::kSpeech},
                      Failure{"SpeechEndsAtOnce",
                              [](SimOs& sim, App&) {
                                std::string dir = sim.system.getEnv("PATH");
                                std::ofstream(dir + "/powershell") << "#!/bin/sh\necho 'Program failed' >&2\nexit 1\n";
                              },
                              "speech", CheckState::kFailed, "before it was ready to speak", Feature::kSpeech},
                      Failure{"NoPowerShell", [](SimOs& sim, App&) { sim.system.setEnv("PATH", ""); }, "speech",
                              CheckState::kFailed, "PowerShell was not found", Feature::kSpeech},
                      Failure{"ScaledByWindows",
                              [](SimOs& sim, App&) {
                                sim.system.setMachineFacts(factsWith(
                                    "system", {MonitorFacts{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 144, true}}));
                              },
                              "windows", CheckState::kWarning, "Windows scales what Vistrel sees", Feature::kNone},
                      Failure{"NoSessionNotification", [](SimOs& sim, App&) { sim.shell.refuseSessionNotification(1); },
                              "session", CheckState::kWarning, "cannot hear when this PC is locked", Feature::kNone}),
    [](const ::testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

TEST_F(SelfCheckTest, AHungProgramIsReportedAndTheOtherChecksGoOn) {
  installWorkingSpeaker();
  sim.desktop.setAccessibilityHung(true);
  CheckReport report = app.checkThisPc(/*inRunningProgram=*/false);
  sim.desktop.setAccessibilityHung(false);
  EXPECT_EQ(find(report, "reading").state, CheckState::kWarning);
  EXPECT_NE(find(report, "reading").sentence.find("did not answer"), std::string::npos);
  EXPECT_EQ(find(report, "nativeStage").state, CheckState::kOk);
  EXPECT_EQ(find(report, "speech").state, CheckState::kOk);
  EXPECT_LT(report.seconds, 15.0);
}

TEST_F(SelfCheckTest, TheKeysOfTheRunningProgramAndAProblemToldUntilACheckPasses) {
  installWorkingSpeaker();
  // In the running program the keys are its own, as registered.
  windowHandle hidden = sim.scene.addWindow({0, 0, 0, 0}, 0);
  sim.shell.takeHotkey(MOD_CONTROL | MOD_SHIFT, 0x49);  // Ctrl+Shift+I, the filter's
  app.keys().registerAll(hidden);
  CheckReport report = app.checkThisPc(/*inRunningProgram=*/true);
  const CheckResult& keys = find(report, "keys");
  EXPECT_EQ(keys.state, CheckState::kWarning);
  EXPECT_EQ(fact(keys, "F3 (Fill the screen)"), "held by Vistrel; other programs use it for find next");
  EXPECT_EQ(fact(keys, "Ctrl+Shift+I (Next colour filter)").rfind("taken by another program", 0), 0u);
  app.keys().unregisterAll(hidden);

  // A failure that leaves a main feature unusable is told, after a restart
  // too, until a check passes.
  sim.magnifier.setTransformRefused(true);
  app.checkThisPc(true);
  std::string problem = app.statusInputs().checkProblem;
  EXPECT_EQ(problem, "Check this PC found that magnifying cannot be used here: see the check on the control page.");
  App again(sim.os());
  again.loadSettings();
  EXPECT_EQ(again.statusInputs().checkProblem, problem);
  sim.magnifier.setTransformRefused(false);
  app.checkThisPc(true);
  EXPECT_EQ(app.statusInputs().checkProblem, "");
}

}  // namespace
}  // namespace vistrel
