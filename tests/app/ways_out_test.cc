// Every way out puts things back: the stage journal across a kill, a
// crash, the end of a run with a filter on, and a report that touches
// nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "src/base/win_constants.h"
#include "src/core/filters.h"
#include "src/main/crash_handlers.h"
#include "tests/app/stage_fixture.h"

namespace vistrel {
namespace {

class WaysOutTest : public StageTest {
 protected:
  std::string read(const std::string& name) {
    std::ifstream in(home + "/.config/vistrel/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  Os os() { return Os{desktop, sim.shell, sim.magnifier, sim.clock, system}; }
};

TEST_F(WaysOutTest, AStartPutsBackWhatAKilledRunLeftResized) {
  setConfig("smartHybrid");
  windowHandle moved = sim.scene.addWindow(rect{500, 50, 900, 250}, WS_THICKFRAME);
  windowHandle reused = sim.scene.addWindow(rect{600, 300, 900, 500}, WS_THICKFRAME);
  sim.scene.setCursor({120, 120});
  app.stage().toggle("fitScreen");
  for (windowHandle w : {moved, reused}) {
    rect r = *sim.scene.windowRect(w);
    sim.scene.setCursor({r.Left + 20, r.Top + 20});
    app.stage().toggle("fitHorizontalWidth");
  }
  EXPECT_NE(read("stage.json").find("\"rect\":[100,100,700,400],\"staged\":[0,0,960,520]"), std::string::npos)
      << read("stage.json");
  // The run is killed here: nothing puts the windows back. Before the next
  // start one window is moved by hand and another closes, its handle given
  // to a new window.
  sim.desktop.SetWindowPos(moved, kNoWindow, 10, 10, 300, 200, 0);
  sim.scene.reuseHandle(reused, rect{0, 300, 960, 500}, WS_THICKFRAME);
  {
    App next(os());
    next.start();
    EXPECT_EQ(sim.scene.windowRect(window), kWindowRect) << "put back";
    EXPECT_EQ(sim.scene.windowRect(moved), (rect{10, 10, 310, 210})) << "moved since: left alone";
    EXPECT_EQ(sim.scene.windowRect(reused), (rect{0, 300, 960, 500})) << "another window now: left alone";
    EXPECT_EQ(read("stage.json"), "{\"windows\":[]}");
    next.shutdown();
  }
  std::string log = read("vistrel.log");
  EXPECT_NE(log.find("start: Vistrel 0.1.0"), std::string::npos) << log;
  EXPECT_NE(log.find("was put back (from stage.json)"), std::string::npos) << log;
  EXPECT_NE(log.find("stop"), std::string::npos) << log;
}

// A kill can come at any moment of a resize: the window is in the journal
// before it is moved.
TEST_F(WaysOutTest, AWindowIsJournaledBeforeItIsMoved) {
  setConfig("smartHybrid");
  desktop.hangWindow(window);  // the move waits for the window's thread
  std::thread staging([this] { app.stage().toggle("fitScreen"); });
  waitFor([&] { return desktop.blockedWindowMoves() == 1; });
  EXPECT_NE(read("stage.json").find("\"rect\":[100,100,700,400]"), std::string::npos) << read("stage.json");
  EXPECT_EQ(sim.scene.windowRect(window), kWindowRect) << "not moved yet";
  desktop.releaseHungWindow(window);
  staging.join();
  EXPECT_EQ(sim.scene.windowRect(window), (rect{0, 0, 960, 520}));
}

// A kill can come during any move: the journal the run leaves, whatever
// the moment, puts the window back at the next start. Each case holds one
// move, takes the journal as it is then, and plays the kill: the window
// still where it was, that journal on disk, a new start.
TEST_F(WaysOutTest, AKillDuringAnyMoveLeavesAJournalThatPutsTheWindowBack) {
  setConfig("smartHybrid");
  struct Case {
    const char* why;
    const char* before;  // the stage made before the held move, if any
    const char* held;    // the toggle whose move is held
  };
  for (const Case& c :
       {Case{"the first stage", nullptr, "fitScreen"}, Case{"a native restore", "fitScreen", "fitScreen"},
        Case{"a stage in the other mode", "fitScreen", "fitHorizontalWidth"}}) {
    SCOPED_TRACE(c.why);
    sim.desktop.SetWindowPos(window, kNoWindow, 100, 100, 600, 300, 0);
    app.stage().restore();
    if (c.before) app.stage().toggle(c.before);
    rect atKill = *sim.scene.windowRect(window);
    desktop.hangWindow(window);
    std::thread staging([&] { app.stage().toggle(c.held); });
    waitFor([&] { return desktop.blockedWindowMoves() == 1; });
    std::string journal = read("stage.json");
    desktop.releaseHungWindow(window);
    staging.join();

    sim.desktop.SetWindowPos(window, kNoWindow, atKill.Left, atKill.Top, atKill.Right - atKill.Left,
                             atKill.Bottom - atKill.Top, 0);
    std::ofstream(home + "/.config/vistrel/stage.json") << journal;
    App next(os());
    next.start();
    EXPECT_EQ(sim.scene.windowRect(window), kWindowRect) << journal;
    next.shutdown();
    app.stage().restore();
  }
}

// A journal that cannot be written leaves the window where it is: the
// magnifier stages it instead, and with none the person is told.
TEST_F(WaysOutTest, AStageThatCannotBeJournaledLeavesTheWindowAlone) {
  setConfig("smartHybrid");
  std::filesystem::create_directories(home + "/.config/vistrel/stage.json");  // no file can be written there
  app.stage().toggle("fitScreen");
  EXPECT_EQ(sim.scene.windowRect(window), kWindowRect);
  EXPECT_TRUE(savedRects().empty());
  EXPECT_TRUE(magActive()) << "the magnifier serves instead";
  app.stage().restore();

  sim.magnifier.setMagnifierAvailable(false);
  App next(os());
  next.startViewForTesting();
  next.settings().updateConfig([](StageConfig& c) { c.engine = "smartHybrid"; });
  next.stage().toggle("fitScreen");
  EXPECT_EQ(sim.scene.windowRect(window), kWindowRect);
  EXPECT_EQ(next.status().lastMessage(), "Could not save the stage, so the window was left as it is");
  next.shutdown();
  EXPECT_NE(read("vistrel.log").find("the stage journal could not be written"), std::string::npos);
}

// Rectangles no window can have are never handed to SetWindowPos.
TEST_F(WaysOutTest, AJournalRectangleNoWindowCanHaveIsDropped) {
  windowHandle other = sim.scene.addWindow(rect{0, 0, 960, 520}, WS_THICKFRAME);
  windowHandle third = sim.scene.addWindow(rect{0, 0, 960, 520}, WS_THICKFRAME);
  auto entry = [&](windowHandle w, const char* original) {
    std::uint32_t process = 0;
    std::uint32_t thread = sim.desktop.GetWindowThreadProcessId(w, &process);
    return "{\"window\":" + std::to_string(handleValue(w)) + ",\"process\":" + std::to_string(process) +
           ",\"thread\":" + std::to_string(thread) + ",\"rect\":" + original +
           ",\"staged\":[0,0,960,520],\"maximized\":false}";
  };
  sim.desktop.SetWindowPos(window, kNoWindow, 0, 0, 960, 520, 0);
  std::filesystem::create_directories(home + "/.config/vistrel");
  std::ofstream(home + "/.config/vistrel/stage.json")
      << "{\"windows\":[" << entry(window, "[5000,5000,-5000,-5000]") << ","
      << entry(other, "[-2147483648,-2147483648,2147483647,2147483647]") << "," << entry(third, "[10,10,10,400]")
      << "]}";
  sim.scene.clearCalls();
  App next(os());
  next.start();
  next.shutdown();
  EXPECT_TRUE(sim.scene.callsNamed("SetWindowPos").empty());
  for (windowHandle w : {window, other, third}) EXPECT_EQ(sim.scene.windowRect(w), (rect{0, 0, 960, 520}));
  std::string log = read("vistrel.log");
  EXPECT_NE(log.find("its saved rectangle is not a window's"), std::string::npos) << log;
}

TEST_F(WaysOutTest, ARunStartsAndEndsOnANeutralScreenAndAReportTouchesNothing) {
  App next(os());
  next.start();
  next.view().waitIdleForTesting();
  EXPECT_EQ(sim.scene.callsNamed("MagSetFullscreenTransform").back(),
            SimCall::of("MagSetFullscreenTransform", 1.0f, 0, 0))
      << "whatever a crashed run left";
  next.vision().setFilter("grayscale");  // with no stage on, the filter is on screen
  next.view().waitIdleForTesting();
  EXPECT_EQ(sim.magnifier.magnifier().effect, colorMatrixFor("grayscale"));
  next.shutdown();
  EXPECT_EQ(sim.magnifier.magnifier().effect, colorMatrixFor("normal")) << "quit leaves neutral colours";

  std::filesystem::remove(home + "/.config/vistrel/vistrel.log");
  std::ofstream(home + "/.config/vistrel/stage.json") << "{\"windows\":[]}";
  sim.scene.clearCalls();
  App report(os());
  report.start(App::Purpose::kReport);
  report.shutdown();
  EXPECT_TRUE(sim.scene.callsNamed("MagSetFullscreenTransform").empty());
  EXPECT_TRUE(sim.scene.callsNamed("MagSetFullscreenColorEffect").empty());
  EXPECT_FALSE(std::filesystem::exists(home + "/.config/vistrel/vistrel.log")) << "a report writes no log";
}

TEST_F(WaysOutTest, AFirstStartWelcomesOnce) {
  {
    App first(os());
    first.start();
    EXPECT_TRUE(first.firstRun());
    EXPECT_TRUE(first.settings().view().welcome);
    // The studio profile as it is, and Windows' animations say whether the
    // zoom glides (unreadable here: it does).
    EXPECT_EQ(first.settings().config(), (StageConfig{"smartHybrid", "fitScreen", "normal", false, false, false}));
    EXPECT_TRUE(first.settings().view().smoothZoom);
    first.shutdown();
  }
  EXPECT_NE(read("config.json"), "") << "written, so the next start is silent";
  App second(os());
  second.start();
  EXPECT_FALSE(second.firstRun());
  EXPECT_TRUE(second.settings().view().welcome) << "until Got it";
  second.actions().runNamed("welcome", "off");
  second.waitIdleForTesting();
  EXPECT_FALSE(second.settings().view().welcome);
  second.shutdown();
}

// Someone who turned animations off in Windows gets no zoom glide from the
// first start on; a later change of theirs stays theirs.
TEST_F(WaysOutTest, AFirstStartFollowsWindowsAnimations) {
  sim.system.setSystemParameter(SPI_GETCLIENTAREAANIMATION, false);
  {
    App first(os());
    first.start();
    EXPECT_FALSE(first.settings().view().smoothZoom);
    first.settings().updateView([](ViewSettings& v) { v.smoothZoom = true; });
    first.shutdown();
  }
  App second(os());
  second.start();
  EXPECT_TRUE(second.settings().view().smoothZoom);
  second.shutdown();
}

// The handlers a run installs, driven as a crash would drive them.
TEST_F(WaysOutTest, ACrashPutsTheScreenAndTheWindowsBack) {
  startView();
  setConfig("smartHybrid");
  app.stage().toggle("fitScreen");
  windowHandle other = sim.scene.addWindow(rect{500, 300, 900, 500}, WS_THICKFRAME);
  sim.scene.setCursor({600, 400});
  setConfig("opticalStage", "amberNight");
  app.stage().toggle("fitScreen");
  ASSERT_TRUE(magActive());
  ASSERT_NE(sim.scene.windowRect(window), kWindowRect);

  installCrashHandlers(app, system);
  void (*handler)(std::uint32_t) = sim.system.crashHandler();
  ASSERT_NE(handler, nullptr);
  handler(0xC00000FD);  // what the unhandled-exception filter calls, here for a stack overflow
  EXPECT_EQ(sim.scene.windowRect(window), kWindowRect);
  EXPECT_EQ(sim.magnifier.magnifier().factor, 1.0f);
  EXPECT_EQ(sim.magnifier.magnifier().effect, colorMatrixFor("normal"));
  EXPECT_NE(read("vistrel.log").find("crash (0xC00000FD): the windows put back, the screen unmagnified"),
            std::string::npos)
      << read("vistrel.log");
  EXPECT_EQ(sim.scene.windowRect(other), (rect{500, 300, 900, 500})) << "never staged natively, never moved";
  removeCrashHandlers();
  app.stage().restore();
}

// The responder's thread exists before the crash, and a staged window that
// stopped answering holds none of the rest: its move is posted and lands
// once it answers, and the failing thread is let go at once.
TEST_F(WaysOutTest, ACrashWaitsOnNoHungWindow) {
  startView();
  setConfig("smartHybrid");
  app.stage().toggle("fitScreen");
  windowHandle other = sim.scene.addWindow(rect{500, 300, 900, 500}, WS_THICKFRAME);
  sim.scene.setCursor({600, 400});
  app.stage().toggle("fitHorizontalWidth");
  ASSERT_EQ(savedRects().size(), 2u);
  desktop.hangWindow(window);
  app.armCrashResponder();
  EXPECT_TRUE(app.putBackAfterCrash(0xC0000005, std::chrono::seconds(30)));
  EXPECT_EQ(sim.scene.windowRect(other), (rect{500, 300, 900, 500})) << "put back";
  EXPECT_NE(sim.scene.windowRect(window), kWindowRect) << "its move waits for it";
  EXPECT_FALSE(app.putBackAfterCrash(0xC0000005, std::chrono::seconds(1))) << "one crash is answered";
  desktop.releaseHungWindow(window);
  EXPECT_EQ(sim.scene.windowRect(window), kWindowRect) << "and lands once it answers";
}

}  // namespace
}  // namespace vistrel
