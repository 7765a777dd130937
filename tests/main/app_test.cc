// The whole program in-process on the simulated desktop: start-up, the
// report modes, the message loop driven by posted messages, and shutdown.
#include "src/main/app.h"
#include "src/commands/command_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "src/settings/settings.h"
#include "src/shell/esc_hotkey.h"
#include "src/shell/hidden_window.h"
#include "src/shell/single_instance.h"
#include "src/shell/tray.h"
#include "src/vision/filters.h"
#include "tests/control/http_client.h"
#include "tests/stage/stage_fixture.h"

namespace vistrel {
namespace {

// The expected report is compared byte for byte, so its key order and two-space indentation
// matter. It has no final newline; the tests that read standard output add one themselves.
const char kSelfTest[] =
    "{\n  \"arch\": \"amd64\",\n  \"magReady\": true,\n  \"ok\": true,\n  \"os\": \"windows\",\n"
    "  \"product\": \"Vistrel\",\n  \"user32Loaded\": true,\n  \"version\": \"0.1.0\"\n}";

// Offers two ways to run the program. run() calls vistrelMain on the test's own thread and returns
// its status, which suits modes that end by themselves. start() puts it on a second thread so the
// test can post messages and press hot keys while the message loop runs.
class AppTest : public StageTest {
 protected:
  AppTest() { sim.captureOutput(); }
  // A failed ASSERT leaves a test early with the program still in its loop. The quit message ends
  // that loop and the join follows, because destroying a std::thread that is still joinable
  // terminates the whole process. Tests that have already joined skip this.
  ~AppTest() override {
    if (app.joinable()) {
      sim.PostQuitMessage(0);
      app.join();
    }
  }

  int run(std::vector<std::string> args) { return vistrelMain("vistrel", args); }

  void start(std::vector<std::string> args = {}) {
    // args is captured by copy because the thread goes on after start() has returned.
    app = std::thread([this, args] { exitCode = vistrelMain("vistrel", args); });
    // The hot keys are registered after the tray icon, so waiting for both means start-up has got
    // that far before hidden is read. The count is an exact match: a change to the number of keys
    // registered at start must be made here too, or the condition never becomes true.
    waitFor([&] { return sim.hotkeys().size() == 10 && sim.trayIcon().has_value(); });
    hidden = g_stage.hiddenWindow;
  }

  // Finds the last occurrence of a call, or npos. The search runs backwards and the result is
  // turned into a forward index: for calls A, B, A, looking up A stops at rbegin, where rend - it
  // is 3, giving index 2.
  std::size_t indexOf(const std::string& call) {
    std::vector<std::string> calls = sim.calls();
    auto it = std::find(calls.rbegin(), calls.rend(), call);
    return it == calls.rend() ? std::string::npos : static_cast<std::size_t>(calls.rend() - it - 1);
  }

  std::thread app;
  // Written by the program's thread, so tests read it only after join(). A value of -1 means
  // vistrelMain has not returned.
  int exitCode = -1;
  windowHandle hidden = 0;
};

TEST_F(AppTest, SelfTestWinsOverStatus) {
  EXPECT_EQ(run({"-status", "-self-test"}), 0);
  EXPECT_EQ(sim.capturedStdout(), std::string(kSelfTest) + "\n");
  EXPECT_EQ(sim.callsStartingWith("MagUninitialize").size(), 1u);
  EXPECT_TRUE(sim.callsStartingWith("CreateWindowExW").empty());
}

TEST_F(AppTest, StatusReportToAFileAndStandardOutput) {
  std::string out = home + "/report.json";
  EXPECT_EQ(run({"-status", "-out", out}), 0);
  std::string file;
  ASSERT_TRUE(sim.readFile(out, &file));
  EXPECT_EQ(file,
            "{\n  \"config\": {\n    \"engineMode\": \"opticalStage\",\n    \"fitMode\": \"fitScreen\",\n"
            "    \"filterMode\": \"normal\",\n    \"lowVisionProfile\": false,\n    \"doubleTapCtrl\": false,\n"
            "    \"spokenCues\": false\n  },\n  \"magReady\": true,\n  \"ok\": true,\n  \"version\": \"0.1.0\"\n}");
  EXPECT_EQ(sim.capturedStdout(), file + "\n");
  // A report file that cannot be written, here because its folder does not exist, does not change
  // the exit status.
  EXPECT_EQ(run({"-status", "-out", home + "/missing/dir/r.json"}), 0);
}

// A second start in the same session: the first instance is asked to open
// its page, and this one leaves with nothing of its own.
TEST_F(AppTest, ASecondStartOpensTheFirstOnesPageAndLeaves) {
  sim.holdMutexElsewhere(kSingleInstanceMutex);
  // The first instance's window is made on the test's thread, so this same thread can later fetch
  // and dispatch the message posted to it.
  HiddenWindow first = createHiddenWindow();
  // Drops the first window's own CreateWindowExW, which would otherwise count against the second
  // start in the loop below.
  sim.clearCalls();
  EXPECT_EQ(run({"-gui"}), 0);
  EXPECT_EQ(sim.callsStartingWith("PostMessageW"),
            std::vector<std::string>{"PostMessageW(" + std::to_string(first.window) + ", 0x8002, 0, 0)"});
  for (const char* call :
       {"CreateWindowExW", "Shell_NotifyIconW", "RegisterHotKey", "MagInitialize", "CreateProcessW"}) {
    EXPECT_TRUE(sim.callsStartingWith(call).empty()) << call;
  }
  EXPECT_EQ(g_stage.controlPort.load(), 0);

  // The first instance's window opens the page when it gets the message.
  std::string log = installRecorder("rundll32");
  // The opened address is built from this port, so a made-up number is enough to recognise it in
  // the recorded arguments.
  g_stage.controlPort = 4321;
  msg message;
  // GetMessageW returns 0 for WM_QUIT and -1 on error, so a positive result means an ordinary
  // message was fetched.
  ASSERT_GT(sim.GetMessageW(&message, 0, 0, 0), 0);
  sim.DispatchMessageW(message);
  waitForDispatchedCommandsForTesting();
  waitFor([&] { return recorded(log, "END").size() == 1; });  // the browser is started, not awaited
  EXPECT_EQ(recorded(log, "ARG="), (std::vector<std::string>{"url.dll,FileProtocolHandler", "http://127.0.0.1:4321"}));
}

TEST_F(AppTest, ReportsRunBesideARunningInstance) {
  sim.holdMutexElsewhere(kSingleInstanceMutex);
  EXPECT_EQ(run({"-self-test"}), 0);
  EXPECT_EQ(sim.capturedStdout(), std::string(kSelfTest) + "\n");
  // Report modes finish without trying to claim the single-instance name, which is why the held
  // mutex does not turn them away.
  EXPECT_TRUE(sim.callsStartingWith("CreateMutexW").empty());
}

TEST_F(AppTest, ReportWithoutAMagnifierNeverReleasesIt) {
  sim.setMagnifierAvailable(false);
  EXPECT_EQ(run({"-self-test"}), 0);
  EXPECT_NE(sim.capturedStdout().find("\"magReady\": false"), std::string::npos);
  EXPECT_TRUE(sim.callsStartingWith("MagUninitialize").empty());
}

TEST_F(AppTest, CommandLineErrorsStopBeforeAnythingElse) {
  std::filesystem::create_directories(home + "/.config/vistrel");
  // The file holds a filter other than the default, so reading it would show up in g_stage.config.
  // The check for "normal" at the end relies on that difference.
  sim.writeFile(configPath(), "{\"filterMode\":\"grayscale\"}");
  sim.clearCalls();
  EXPECT_EQ(run({"-zoom"}), 2);
  // rfind with position 0 can match only at the start, so this is a "starts with" test; the rest
  // of the usage text is left to the command-line tests.
  EXPECT_EQ(sim.capturedStderr().rfind("flag provided but not defined: -zoom\nUsage of vistrel:\n", 0), 0u);
  EXPECT_TRUE(sim.calls().empty()) << "no settings read, no magnifier touched";
  MutexLock lock(g_stage.mutex);
  EXPECT_EQ(g_stage.config.FilterMode, "normal");
}

TEST_F(AppTest, HelpGoesToStandardErrorWithStatusZero) {
  EXPECT_EQ(run({"-h"}), 0);
  EXPECT_EQ(sim.capturedStderr().rfind("Usage of vistrel:\n  -background\n", 0), 0u);
  EXPECT_EQ(sim.capturedStdout(), "");
}

TEST_F(AppTest, DpiAwarenessFallsBackOnlyWhenTheContextCallIsMissing) {
  sim.setDpiContextAvailable(true, false);
  run({"-status"});
  EXPECT_EQ(sim.callsStartingWith("SetProcessDpiAwarenessContext"),
            std::vector<std::string>{"SetProcessDpiAwarenessContext(-4)"});
  // Matching is case-sensitive, so "SetProcessDPIAware" does not also pick up
  // "SetProcessDpiAwarenessContext".
  EXPECT_TRUE(sim.callsStartingWith("SetProcessDPIAware").empty());
  sim.setDpiContextAvailable(false, false);
  run({"-status"});
  EXPECT_EQ(sim.callsStartingWith("SetProcessDPIAware()").size(), 1u);
}

TEST_F(AppTest, RunModeStartsInOrderAndQuitsFromTheTrayMenu) {
  setConfig("smartHybrid");
  start();
  EXPECT_GT(g_stage.controlPort.load(), 0);
  std::vector<std::string> calls = sim.calls();
  // Gives the index of the first call with this prefix, or calls.size() when there is none. It
  // works on the copy taken above, so calls made later do not shift the order.
  auto first = [&](const std::string& prefix) {
    return std::find_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }) -
           calls.begin();
  };
  EXPECT_LT(first("MagInitialize"), first("CreateWindowExW"));
  // The 0 is NIM_ADD, which keeps later changes to the icon, or its removal, from matching.
  EXPECT_LT(first("CreateWindowExW"), first("Shell_NotifyIconW(0"));
  EXPECT_LT(first("Shell_NotifyIconW(0"), first("RegisterHotKey"));

  ASSERT_TRUE(sim.pressHotkey(0, VK_F3));
  waitFor([&] { return sim.windowRect(window) == rect{0, 0, 960, 520}; });

  // The menu choice is set before the click is posted, because the program's thread may open the
  // menu as soon as the message arrives.
  sim.chooseOnNextMenu(1008);
  sim.PostMessageW(hidden, kTrayCallbackMessage, 0, WM_RBUTTONUP);
  app.join();
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(sim.windowRect(window), kWindowRect) << "quit puts the window back";
  std::string h = std::to_string(hidden);
  // Shutdown undoes start-up in reverse: hot keys, then the tray icon (2 is NIM_DELETE), then the
  // magnifier.
  std::size_t lastHotkey = indexOf("UnregisterHotKey(" + h + ", 11)");
  std::size_t trayDeleted = indexOf("Shell_NotifyIconW(2, 976, " + h + ", 1, 7, 1066)");
  std::size_t released = indexOf("MagUninitialize()");
  EXPECT_NE(lastHotkey, std::string::npos);
  EXPECT_LT(lastHotkey, trayDeleted);
  EXPECT_LT(trayDeleted, released);
  EXPECT_FALSE(sim.trayIcon().has_value());
}

TEST_F(AppTest, OpticalStageFromOtherThreadsReachesTheMagnifierOnItsThread) {
  start();
  int port = static_cast<int>(g_stage.controlPort.load());
  EXPECT_EQ(testing::request(port, "POST", "/api/action", R"({"action":"filter","value":"amberNight"})").status, 200);
  EXPECT_EQ(testing::request(port, "POST", "/api/action", R"({"action":"toggleFull"})").status, 200);
  // The HTTP reply can come before the magnifier has been driven, since that happens on another
  // thread, so the test waits for the calls before looking at the effect.
  waitFor([&] { return sim.magnifier().transformCalls >= 3; });  // the start, then the watcher's ticks
  EXPECT_EQ(sim.magnifier().effect, colorMatrixFor("amberNight"));
  EXPECT_EQ(sim.magnifier().factor, 1.6f);
  // The Esc hot key is held only while the stage is up: it appears after toggleFull and is gone
  // again once Esc has ended the stage.
  waitFor([&] { return sim.hotkeys().count(kEscHotkeyId) == 1; });

  ASSERT_TRUE(sim.pressHotkey(0, VK_ESCAPE));
  waitFor([&] { return !magActive() && sim.hotkeys().count(kEscHotkeyId) == 0; });
  sim.PostMessageW(hidden, WM_DESTROY, 0, 0);
  app.join();
  SimDesktop::MagnifierView view = sim.magnifier();
  EXPECT_EQ(view.factor, 1.0f);
  EXPECT_EQ(view.effect, colorMatrixFor("normal"));
  // Both actions arrived over HTTP, yet the simulated magnifier must have seen no call from a
  // thread other than its own.
  EXPECT_EQ(view.wrongThreadCalls, 0);
}

TEST_F(AppTest, WindowDestroyedDuringAnOpticalStageLeavesTheScreenUnmagnified) {
  start();
  sim.pressHotkey(0, VK_F3);
  waitFor([&] { return magActive(); });
  {
    // The program's thread shares g_stage, so the change is made under its mutex. Starting from
    // amberNight, the shortcut below is expected to bring up grayscale.
    MutexLock lock(g_stage.mutex);
    g_stage.config.FilterMode = "amberNight";
  }
  sim.pressHotkey(MOD_CONTROL | MOD_SHIFT, 0x49);  // a filter on screen too
  waitFor([&] { return sim.magnifier().effect == colorMatrixFor("grayscale"); });
  sim.PostMessageW(hidden, WM_DESTROY, 0, 0);
  app.join();
  EXPECT_EQ(exitCode, 0);
  std::vector<std::string> magnifierCalls = sim.callsStartingWith("Mag");
  // Must stay an ASSERT: with fewer than three calls the unsigned subtraction below would wrap and
  // index out of range.
  ASSERT_GE(magnifierCalls.size(), 3u);
  EXPECT_EQ(magnifierCalls[magnifierCalls.size() - 3], "MagSetFullscreenTransform(1, 0, 0)");
  // The effect is a 5x5 matrix listed row by row, so "1 0 0 0 0" followed by "0 1" is the start of
  // the identity, which leaves colours unchanged. Both resets must come before MagUninitialize.
  EXPECT_EQ(magnifierCalls[magnifierCalls.size() - 2].rfind("MagSetFullscreenColorEffect(1 0 0 0 0 0 1", 0), 0u);
  EXPECT_EQ(magnifierCalls.back(), "MagUninitialize()");
}

}  // namespace
}  // namespace vistrel
