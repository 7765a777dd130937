// The whole program in-process on the simulated desktop: start-up, the
// report modes, the message loop driven by posted messages, and shutdown.
#include "src/main/vistrel_main.h"
#include "src/core/command_table.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "src/core/check_report.h"
#include "src/core/filters.h"
#include "src/core/settings_codec.h"
#include "src/json/json_reader.h"
#include "src/main/command_line.h"
#include "src/ui/single_instance.h"
#include "src/ui/window_messages.h"
#include "tests/ui/http_client.h"
#include "tests/ui/ui_fixture.h"

namespace vistrel {
namespace {

const char kSelfTest[] =
    "{\n  \"arch\": \"amd64\",\n  \"magReady\": true,\n  \"ok\": true,\n  \"os\": \"windows\",\n"
    "  \"product\": \"Vistrel\",\n  \"user32Loaded\": true,\n  \"version\": \"0.1.0\"\n}";

// The program on the fixture's desktop, beside the fixture's own App, which
// it shares nothing with but the desktop.
class AppTest : public StageTest {
 protected:
  AppTest() { sim.system.captureOutput(); }
  ~AppTest() override {
    if (program.joinable()) {
      sim.shell.PostQuitMessage(0);
      program.join();
    }
  }

  Os os() { return Os{desktop, sim.shell, sim.magnifier, sim.clock, system}; }
  int run(std::vector<std::string> args) { return vistrelMain(os(), "vistrel", args); }

  // Starts the program in run mode with -gui, and learns its port from the
  // address it opens.
  void start() {
    std::string log = installRecorder("rundll32");
    program = std::thread([this] { exitCode = vistrelMain(os(), "vistrel", {"-gui"}); });
    waitFor([&] { return sim.shell.hotkeys().size() == 14 && sim.shell.trayIcon().has_value(); });
    hidden = sim.shell.FindWindowW(kHiddenWindowClass);
    waitFor([&] { return recorded(log, "END").size() == 1; });
    std::string address = recorded(log, "ARG=").at(1);
    port = std::stoi(address.substr(address.rfind(':') + 1));
  }

  std::size_t indexOf(const SimCall& call) {
    std::vector<SimCall> calls = sim.scene.calls();
    auto it = std::find(calls.rbegin(), calls.rend(), call);
    return it == calls.rend() ? std::string::npos : static_cast<std::size_t>(calls.rend() - it - 1);
  }

  std::thread program;
  int exitCode = -1;
  windowHandle hidden{};
  int port = 0;
};

TEST_F(AppTest, SelfTestWinsOverStatus) {
  EXPECT_EQ(run({"-status", "-self-test"}), 0);
  EXPECT_EQ(sim.system.capturedStdout(), std::string(kSelfTest) + "\n");
  EXPECT_EQ(sim.scene.callsNamed("MagUninitialize").size(), 1u);
  EXPECT_TRUE(sim.scene.callsNamed("CreateWindowExW").empty());
}

TEST_F(AppTest, StatusReportToAFileAndStandardOutput) {
  std::string out = home + "/report.json";
  EXPECT_EQ(run({"-status", "-out", out}), 0);
  std::string file;
  ASSERT_TRUE(sim.system.readFile(out, &file));
  EXPECT_EQ(file,
            "{\n  \"config\": {\n    \"engineMode\": \"opticalStage\",\n    \"fitMode\": \"fitScreen\",\n"
            "    \"filterMode\": \"normal\",\n    \"lowVisionProfile\": false,\n    \"doubleTapCtrl\": false,\n"
            "    \"spokenCues\": false\n  },\n  \"magReady\": true,\n  \"ok\": true,\n  \"version\": \"0.1.0\"\n}");
  EXPECT_EQ(sim.system.capturedStdout(), file + "\n");
  EXPECT_EQ(run({"-status", "-out", home + "/missing/dir/r.json"}), 0);
}

// A second start in the same session: the first instance is asked to open
// its page, and this one leaves with nothing of its own.
TEST_F(AppTest, ASecondStartOpensTheFirstOnesPageAndLeaves) {
  sim.shell.holdMutexElsewhere(kSingleInstanceMutex);
  Ui first(app);  // the first instance, on this thread
  HiddenWindow firstWindow = first.createWindow();
  sim.scene.clearCalls();
  EXPECT_EQ(run({"-gui"}), 0);
  EXPECT_EQ(sim.scene.callsNamed("PostMessageW"),
            std::vector<SimCall>{SimCall::of("PostMessageW", firstWindow.window, 0x8002, 0, 0)});
  for (const char* call : {"CreateWindowExW", "Shell_NotifyIconW", "RegisterHotKey", "MagInitialize", "CreateProcessW",
                           "SetProcessDpiAwarenessContext"}) {
    EXPECT_TRUE(sim.scene.callsNamed(call).empty()) << call;
  }

  // The first instance's window opens the page when it gets the message.
  std::string log = installRecorder("rundll32");
  ASSERT_TRUE(first.startServer());
  msg message;
  ASSERT_GT(sim.shell.GetMessageW(&message, kNoWindow, 0, 0), 0);
  sim.shell.DispatchMessageW(message);
  app.waitIdleForTesting();
  waitFor([&] { return recorded(log, "END").size() == 1; });  // the browser is started, not awaited
  EXPECT_EQ(recorded(log, "ARG="),
            (std::vector<std::string>{"url.dll,FileProtocolHandler",
                                      "http://127.0.0.1:" + std::to_string(first.controlPort())}));
}

// Which second starts ask the first for its page: all but the sign-in
// shortcut's -background (unless -gui asks for the page as well). Each
// leaves with nothing of its own.
TEST_F(AppTest, OnlyASecondStartWithoutBackgroundOpensTheFirstOnesPage) {
  sim.shell.holdMutexElsewhere(kSingleInstanceMutex);
  Ui first(app);
  HiddenWindow firstWindow = first.createWindow();
  const std::vector<SimCall> asked{SimCall::of("PostMessageW", firstWindow.window, 0x8002, 0, 0)};
  struct Case {
    std::vector<std::string> args;
    bool opensPage;
  };
  for (const Case& c : std::vector<Case>{{{}, true},
                                         {{"-gui"}, true},
                                         {{"-background"}, false},
                                         {{"--background=true"}, false},
                                         {{"-background=false"}, true},
                                         {{"-background", "-gui"}, true}}) {
    std::string name = c.args.empty() ? "(none)" : c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : "");
    sim.scene.clearCalls();
    EXPECT_EQ(run(c.args), 0) << name;
    EXPECT_EQ(sim.scene.callsNamed("PostMessageW"), c.opensPage ? asked : std::vector<SimCall>{}) << name;
    for (const char* call : {"CreateWindowExW", "Shell_NotifyIconW", "RegisterHotKey", "MagInitialize"}) {
      EXPECT_TRUE(sim.scene.callsNamed(call).empty()) << name << " " << call;
    }
  }
}

// A first instance still starting (its window not made yet) is waited for;
// a name held by something that is not a running Vistrel (no window
// answers in time) never stops a start.
TEST_F(AppTest, ASecondStartWaitsForTheFirstToBeReady) {
  sim.shell.holdMutexElsewhere(kSingleInstanceMutex);
  Ui first(app);
  std::thread late([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a slow start, not a timing under test
    first.createWindow();
  });
  EXPECT_EQ(claimSingleInstance(sim.shell), InstanceClaim::kAnotherRuns);
  late.join();
}

TEST_F(AppTest, ANameHeldWithNoWindowDoesNotStopAStart) {
  EXPECT_EQ(claimSingleInstance(sim.shell), InstanceClaim::kFirst);
  EXPECT_EQ(claimSingleInstance(sim.shell, std::chrono::milliseconds(200)), InstanceClaim::kHeldByNoWindow);
  EXPECT_TRUE(sim.scene.callsNamed("PostMessageW").empty());
}

TEST_F(AppTest, ReportsRunBesideARunningInstance) {
  sim.shell.holdMutexElsewhere(kSingleInstanceMutex);
  EXPECT_EQ(run({"-self-test"}), 0);
  EXPECT_EQ(sim.system.capturedStdout(), std::string(kSelfTest) + "\n");
  EXPECT_TRUE(sim.scene.callsNamed("CreateMutexW").empty());
}

// -check beside a running Vistrel leaves it alone: not one magnifier call
// (the full-screen magnifier is the running one's), its keys said to be held
// by it, and nothing kept in check.json that the running program, or its
// next start, takes for a problem found.
TEST_F(AppTest, TheCheckBesideARunningProgramLeavesItAlone) {
  struct Case {
    bool anotherRuns;
    bool magnifierCalled;
    const char* magnifierState;
    const char* keyFact;  // F3's, up to the common use
  };
  for (const Case& c :
       std::vector<Case>{{false, true, "ok", "free"}, {true, false, "warning", "held by the Vistrel running"}}) {
    if (c.anotherRuns) {
      start();
      // Its first pushes (the unmagnified screen) are in; then it is idle.
      waitFor([&] { return !sim.scene.callsNamed("MagSetFullscreenColorEffect").empty(); });
      app.view().waitIdleForTesting();
    }
    SimMagnifier::View before = sim.magnifier.magnifier();
    sim.scene.clearCalls();
    EXPECT_EQ(run({"-check"}), 0);
    std::vector<std::string> magnifierCalls;
    for (const SimCall& call : sim.scene.calls())
      if (call.name.rfind("Mag", 0) == 0) magnifierCalls.push_back(call.name);
    EXPECT_EQ(!magnifierCalls.empty(), c.magnifierCalled) << ::testing::PrintToString(magnifierCalls);
    EXPECT_EQ(sim.magnifier.magnifier().uninitializeCalls > before.uninitializeCalls, c.magnifierCalled);

    std::string kept = app.lastCheckReport();
    std::optional<JsonValue> report = parseWholeJson(kept, 5);
    ASSERT_TRUE(report) << kept;
    auto checkNamed = [&](const std::string& id) -> const JsonValue* {
      for (const JsonMember& top : report->members) {
        if (top.key != "checks") continue;
        for (const JsonValue& check : top.value.items)
          for (const JsonMember& m : check.members)
            if (m.key == "id" && m.value.string == id) return &check;
      }
      return nullptr;
    };
    auto member = [](const JsonValue* object, const std::string& key) -> const JsonValue* {
      if (object)
        for (const JsonMember& m : object->members)
          if (m.key == key) return &m.value;
      return nullptr;
    };
    const JsonValue* keys = checkNamed("keys");
    ASSERT_NE(member(keys, "state"), nullptr) << kept;
    EXPECT_EQ(member(keys, "state")->string, "ok") << kept;
    const JsonValue* f3 = member(member(keys, "facts"), "F3 (Fill the screen)");
    ASSERT_NE(f3, nullptr) << kept;
    EXPECT_EQ(f3->string.substr(0, f3->string.find(';')), c.keyFact);
    EXPECT_EQ(member(checkNamed("magnifier"), "state")->string, c.magnifierState) << kept;
    // Only what does not depend on who ran the check (no PowerShell on
    // this desktop) is told as a problem, by the running program or its
    // next start.
    EXPECT_EQ(unusableFeaturesIn(kept), std::vector<Feature>{Feature::kSpeech}) << kept;
    App next(os());
    next.loadSettings();
    EXPECT_EQ(next.statusInputs().checkProblem,
              "Check this PC found that speech cannot be used here: see the check on the control page.");
  }
  std::string status = testing::request(port, "GET", "/api/status", "").body;
  EXPECT_EQ(status.find("the keys"), std::string::npos) << status;
  EXPECT_EQ(status.find("magnifying"), std::string::npos) << status;
}

TEST_F(AppTest, ReportWithoutAMagnifierNeverReleasesIt) {
  sim.magnifier.setMagnifierAvailable(false);
  EXPECT_EQ(run({"-self-test"}), 0);
  EXPECT_NE(sim.system.capturedStdout().find("\"magReady\": false"), std::string::npos);
  EXPECT_TRUE(sim.scene.callsNamed("MagUninitialize").empty());
}

TEST_F(AppTest, CommandLineErrorsStopBeforeAnythingElse) {
  std::filesystem::create_directories(home + "/.config/vistrel");
  sim.system.writeFile(app.settings().configPath(), "{\"filterMode\":\"grayscale\"}");
  sim.scene.clearCalls();
  EXPECT_EQ(run({"-zoom"}), 2);
  EXPECT_EQ(sim.system.capturedStderr().rfind("flag provided but not defined: -zoom\nUsage of vistrel:\n", 0), 0u);
  for (const SimCall& call : sim.scene.calls()) {
    EXPECT_TRUE(call.name == "GetStdHandle" || call.name == "AttachConsole") << "only the console: " << call.name;
  }
}

// Every mode that prints reaches the console it was started from.
TEST_F(AppTest, EveryModeThatPrintsAttachesToTheConsole) {
  sim.system.setStandardHandles(false);  // started from cmd.exe
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"-h"}, {"-zoom"}, {"-version"}, {"-self-test"}, {"-status"}}) {
    sim.scene.clearCalls();
    run(args);
    EXPECT_EQ(sim.scene.callsNamed("AttachConsole").size(), 1u) << args.front();
  }
  std::size_t before = sim.system.capturedStdout().size();
  EXPECT_EQ(run({"-version"}), 0);
  EXPECT_EQ(sim.system.capturedStdout().substr(before), "Vistrel 0.1.0\n");
}

TEST_F(AppTest, HelpGoesToStandardErrorWithStatusZero) {
  for (const char* asked : {"-h", "/?"}) {
    std::size_t before = sim.system.capturedStderr().size();
    EXPECT_EQ(run({asked}), 0) << asked;
    std::string printed = sim.system.capturedStderr().substr(before);
    EXPECT_EQ(printed.rfind(std::string(kAboutLine) + "Usage of vistrel:\n  -background\n", 0), 0u) << printed;
    EXPECT_EQ(printed.find(kAboutLine, 1), std::string::npos) << asked;
    EXPECT_TRUE(sim.scene.callsNamed("CreateMutexW").empty()) << asked << ": no start";
  }
  EXPECT_EQ(sim.system.capturedStdout(), "");
}

TEST_F(AppTest, DpiAwarenessFallsBackOnlyWhenTheContextCallIsMissing) {
  sim.system.setDpiContextAvailable(true, false);
  run({"-status"});
  EXPECT_EQ(sim.scene.callsNamed("SetProcessDpiAwarenessContext"),
            std::vector<SimCall>{SimCall::of("SetProcessDpiAwarenessContext", -4)});
  EXPECT_TRUE(sim.scene.callsNamed("SetProcessDPIAware").empty());
  sim.system.setDpiContextAvailable(false, false);
  run({"-status"});
  EXPECT_EQ(sim.scene.callsNamed("SetProcessDPIAware").size(), 1u);
}

TEST_F(AppTest, RunModeStartsInOrderAndQuitsFromTheTrayMenu) {
  std::filesystem::create_directories(home + "/.config/vistrel");
  sim.system.writeFile(app.settings().configPath(), R"({"engineMode":"smartHybrid"})");
  sim.scene.clearCalls();  // the fixture's own start
  start();
  EXPECT_GT(port, 0);
  std::vector<SimCall> calls = sim.scene.calls();
  auto first = [&](const std::string& name) {
    return std::find_if(calls.begin(), calls.end(), [&](const SimCall& c) { return c.name == name; }) - calls.begin();
  };
  EXPECT_LT(first("MagInitialize"), first("CreateWindowExW"));
  EXPECT_LT(first("CreateWindowExW"), first("Shell_NotifyIconW"));
  EXPECT_EQ(calls[first("Shell_NotifyIconW")].args.at(0), SimArg{NIM_ADD});
  EXPECT_LT(first("Shell_NotifyIconW"), first("RegisterHotKey"));

  ASSERT_TRUE(sim.shell.pressHotkey(0, VK_F3));
  waitFor([&] { return sim.scene.windowRect(window) == rect{0, 0, 960, 520}; });

  sim.shell.chooseOnNextMenu(1008);
  sim.shell.PostMessageW(hidden, kTrayCallbackMessage, 0, WM_RBUTTONUP);
  program.join();
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(sim.scene.windowRect(window), kWindowRect) << "quit puts the window back";
  std::size_t lastHotkey = indexOf(SimCall::of("UnregisterHotKey", hidden, 11));
  std::size_t trayDeleted = indexOf(SimCall::of("Shell_NotifyIconW", 2, 976, hidden, 1, 7, 1066));
  std::size_t released = indexOf(SimCall::of("MagUninitialize"));
  EXPECT_NE(lastHotkey, std::string::npos);
  EXPECT_LT(lastHotkey, trayDeleted);
  EXPECT_LT(trayDeleted, released);
  EXPECT_FALSE(sim.shell.trayIcon().has_value());
}

// -status while the program runs: its address and what it shows, asked of
// it; after it ends, the report is the settings alone.
TEST_F(AppTest, StatusReportsTheRunningProgram) {
  start();
  EXPECT_EQ(testing::request(port, "POST", "/api/action", R"({"action":"toggleFull"})").status, 200);
  EXPECT_EQ(run({"-status"}), 0);
  std::string report = sim.system.capturedStdout();
  std::string address = "http://127.0.0.1:" + std::to_string(port) + "/";
  EXPECT_NE(report.find("  \"running\": {\n    \"address\": \"" + address + "\",\n    \"extraZoom\": 1,\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("\"stageText\": \"A window resized to fill the screen.\""), std::string::npos) << report;
  EXPECT_LT(report.find("\"ok\""), report.find("\"running\""));
  EXPECT_LT(report.find("\"running\""), report.find("\"version\""));

  sim.shell.chooseOnNextMenu(1008);
  sim.shell.PostMessageW(hidden, kTrayCallbackMessage, 0, WM_RBUTTONUP);
  program.join();
  std::size_t before = sim.system.capturedStdout().size();
  EXPECT_EQ(run({"-status"}), 0);
  EXPECT_EQ(sim.system.capturedStdout().substr(before).find("running"), std::string::npos);
}

TEST_F(AppTest, OpticalStageFromOtherThreadsReachesTheMagnifierOnItsThread) {
  start();
  EXPECT_EQ(testing::request(port, "POST", "/api/action", R"({"action":"filter","value":"amberNight"})").status, 200);
  EXPECT_EQ(testing::request(port, "POST", "/api/action", R"({"action":"toggleFull"})").status, 200);
  waitFor([&] { return sim.magnifier.magnifier().transformCalls >= 3; });  // the start, then the watcher's ticks
  EXPECT_EQ(sim.magnifier.magnifier().effect, colorMatrixFor("amberNight"));
  waitFor([&] { return sim.magnifier.magnifier().factor == 1.6f; });  // once the stage's glide ends
  waitFor([&] { return sim.shell.hotkeys().count(kEscHotkeyId) == 1; });

  ASSERT_TRUE(sim.shell.pressHotkey(0, VK_ESCAPE));
  waitFor([&] { return sim.magnifier.magnifier().factor == 1.0f && sim.shell.hotkeys().count(kEscHotkeyId) == 0; });
  sim.shell.PostMessageW(hidden, WM_DESTROY, 0, 0);
  program.join();
  SimMagnifier::View view = sim.magnifier.magnifier();
  EXPECT_EQ(view.factor, 1.0f);
  EXPECT_EQ(view.effect, colorMatrixFor("normal"));
  EXPECT_EQ(view.wrongThreadCalls, 0);
}

TEST_F(AppTest, WindowDestroyedDuringAnOpticalStageLeavesTheScreenUnmagnified) {
  std::filesystem::create_directories(home + "/.config/vistrel");
  sim.system.writeFile(app.settings().configPath(), R"({"filterMode":"amberNight"})");
  start();
  sim.shell.pressHotkey(0, VK_F3);
  waitFor([&] { return sim.magnifier.magnifier().factor > 1.0f; });
  sim.shell.pressHotkey(MOD_CONTROL | MOD_SHIFT, 0x49);  // a filter on screen too
  waitFor([&] { return sim.magnifier.magnifier().effect == colorMatrixFor("grayscale"); });
  sim.shell.PostMessageW(hidden, WM_DESTROY, 0, 0);
  program.join();
  EXPECT_EQ(exitCode, 0);
  std::vector<SimCall> magnifierCalls = sim.scene.callsStartingWith("Mag");
  ASSERT_GE(magnifierCalls.size(), 3u);
  EXPECT_EQ(magnifierCalls[magnifierCalls.size() - 3], SimCall::of("MagSetFullscreenTransform", 1.0f, 0, 0));
  EXPECT_EQ(magnifierCalls[magnifierCalls.size() - 2].name, "MagSetFullscreenColorEffect");
  EXPECT_EQ(std::get<std::string>(magnifierCalls[magnifierCalls.size() - 2].args.at(0)).rfind("1 0 0 0 0 0 1", 0), 0u);
  EXPECT_EQ(magnifierCalls.back(), SimCall::of("MagUninitialize"));
  EXPECT_EQ(sim.magnifier.magnifier().effect, colorMatrixFor("normal"));
}

// The host program started from a Linux shell, where only HOME is set:
// its settings go under HOME (never the current folder) and it prints where
// its control page is.
TEST(HostProgram, KeepsItsSettingsUnderHomeAndPrintsItsAddress) {
  char pattern[] = "/tmp/vistrel-host-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const std::string start = "cd '" + dir + "' && env -u USERPROFILE HOME='" + dir +
                            "/home' '" VISTREL_BINARY "' -background >out.txt 2>&1 & echo $! >'" + dir + "/pid'";
  ASSERT_EQ(std::system(start.c_str()), 0);
  std::string out;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (out.find("Control page: http://127.0.0.1:") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream file(dir + "/out.txt");
    out.assign(std::istreambuf_iterator<char>(file), {});
  }
  std::string stop = "kill $(cat '" + dir + "/pid') 2>/dev/null; true";
  EXPECT_EQ(std::system(stop.c_str()), 0);
  EXPECT_EQ(out.rfind("Vistrel is running. Control page: http://127.0.0.1:", 0), 0u) << out;
  EXPECT_TRUE(std::filesystem::exists(dir + "/home/.config/vistrel/config.json"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/.config")) << "nothing in the current folder";
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vistrel
