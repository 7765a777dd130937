// Putting windows back leaves the rest of the desktop as the person has it:
// nothing activated, nothing hidden shown again, a window minimised or
// maximised since keeps its state, and the journal holds the rectangle the
// window really took.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/app/stage_fixture.h"

namespace vistrel {
namespace {

class PutBackTest : public StageTest {
 protected:
  PutBackTest() { setConfig("smartHybrid"); }
  windowHandle stageAnother(rect bounds) {
    windowHandle other = sim.scene.addWindow(bounds, WS_THICKFRAME);
    sim.scene.setCursor({bounds.Left + 20, bounds.Top + 20});
    app.stage().toggle("fitHorizontalWidth");
    return other;
  }
  std::string logText() {
    std::ifstream in(home + "/.config/vistrel/vistrel.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

// Two windows staged, then the person works in a third: the restore puts
// both back and the third keeps the keyboard.
TEST_F(PutBackTest, ARestoreLeavesTheForegroundWindowAsItWas) {
  app.stage().toggle("fitScreen");
  windowHandle second = stageAnother(rect{500, 300, 900, 500});
  windowHandle working = sim.scene.addWindow(rect{10, 10, 200, 200}, WS_THICKFRAME);
  sim.scene.setForeground(working);
  app.stage().restore();
  EXPECT_EQ(sim.scene.windowRect(window), kWindowRect);
  EXPECT_EQ(sim.scene.windowRect(second), (rect{500, 300, 900, 500}));
  EXPECT_EQ(sim.scene.foregroundWindow(), working);
  for (const SimCall& call : moves()) {
    if (std::get<std::int64_t>(call.args[6]) != 0x44) {
      EXPECT_EQ(std::get<std::int64_t>(call.args[6]), 0x214) << call.text();
    }
  }
}

// A window changed since it was staged, by each way a put-back happens.
TEST_F(PutBackTest, AWindowChangedSinceKeepsItsState) {
  struct Case {
    const char* why;
    std::uint32_t style;
    bool visible;
  };
  for (const Case& c : {Case{"minimised", WS_THICKFRAME | WS_MINIMIZE, true},
                        Case{"maximised", WS_THICKFRAME | WS_MAXIMIZE, true}, Case{"hidden", WS_THICKFRAME, false}}) {
    // A minimised window is no toggle's target: only the restore reaches it.
    for (bool byToggle : {true, false}) {
      if (byToggle && (c.style & WS_MINIMIZE)) continue;
      SCOPED_TRACE(std::string(c.why) + (byToggle ? ", toggled back" : ", restored"));
      sim.scene.setWindowStyle(window, WS_THICKFRAME | WS_MAXIMIZEBOX);
      sim.scene.setWindowVisible(window, true);
      sim.desktop.SetWindowPos(window, kNoWindow, 100, 100, 600, 300, SWP_NOACTIVATE);
      app.stage().toggle("fitScreen");
      rect staged = *sim.scene.windowRect(window);
      sim.scene.setWindowStyle(window, c.style);
      sim.scene.setWindowVisible(window, c.visible);
      sim.scene.clearCalls();
      if (byToggle) {
        app.stage().toggle("fitScreen");  // the cursor over it still
      } else {
        app.stage().restore();
      }
      EXPECT_TRUE(moves().empty()) << "its frame now is not moved";
      EXPECT_TRUE(savedRects().empty());
      EXPECT_EQ(sim.scene.windowRect(window), staged);
      if (c.visible) {
        EXPECT_EQ(sim.scene.restoredBounds(window), kWindowRect) << "where it goes once restored";
        EXPECT_EQ(sim.desktop.GetWindowLongW(window, GWL_STYLE) & static_cast<std::int32_t>(c.style),
                  static_cast<std::int32_t>(c.style));
      } else {
        EXPECT_EQ(sim.desktop.GetWindowLongW(window, GWL_STYLE) & static_cast<std::int32_t>(WS_VISIBLE), 0)
            << "still hidden";
      }
    }
  }
  EXPECT_NE(logText().find("a staged window its program has hidden since was left as it is"), std::string::npos);
}

// A window that will not grow past 700 x 450 (WM_GETMINMAXINFO): the
// journal holds where it really is, so a start after a kill finds it there.
TEST_F(PutBackTest, TheJournalHoldsTheRectangleTheWindowTook) {
  sim.scene.setLargestSize(window, point{700, 450});
  app.stage().toggle("fitScreen");
  EXPECT_EQ(sim.scene.windowRect(window), (rect{0, 0, 700, 450}));
  std::optional<std::map<windowHandle, SavedWindow>> journal = app.settings().readStageJournal();
  ASSERT_TRUE(journal && journal->count(window));
  EXPECT_EQ(journal->at(window).staged, (rect{0, 0, 700, 450}));
  EXPECT_EQ(journal->at(window).original, kWindowRect);

  App next(Os{desktop, sim.shell, sim.magnifier, sim.clock, system});  // the run killed here
  next.start();
  EXPECT_EQ(sim.scene.windowRect(window), kWindowRect) << "put back at the next start";
  next.shutdown();
}

// A restore waiting on a window that has stopped answering: the windows
// still staged stay in the journal, so a stage of another window meanwhile
// (then a kill) loses none of them; each leaves it once its move is back.
TEST_F(PutBackTest, ARestoreWaitingOnAHungWindowKeepsTheOthersJournaled) {
  app.stage().toggle("fitScreen");
  windowHandle second = stageAnother(rect{500, 300, 900, 500});
  ASSERT_LT(window, second) << "the hung window is put back first";
  desktop.hangWindow(window);
  std::thread restore([this] { app.stage().restore(); });
  waitFor([&] { return desktop.blockedWindowMoves() == 1; });
  windowHandle third = stageAnother(rect{50, 420, 350, 510});
  std::optional<std::map<windowHandle, SavedWindow>> journal = app.settings().readStageJournal();
  ASSERT_TRUE(journal);
  EXPECT_EQ(journal->size(), 3u) << "the hung window, the one waiting behind it, and the new one";
  EXPECT_EQ(journal->count(window) + journal->count(second) + journal->count(third), 3u);
  desktop.releaseHungWindow(window);
  restore.join();
  journal = app.settings().readStageJournal();
  ASSERT_TRUE(journal);
  EXPECT_EQ(journal->size(), 1u);
  EXPECT_EQ(journal->count(third), 1u) << "staged after the restore began: still staged";
  EXPECT_EQ(sim.scene.windowRect(window), kWindowRect);
  EXPECT_EQ(sim.scene.windowRect(second), (rect{500, 300, 900, 500}));
}

// A journal a start cannot read whole is never thrown away: it is kept as
// stage.json.unreadable (logged) and every entry whole in it is put back;
// a byte-order mark is no damage; one too large to read is left as it is.
TEST_F(PutBackTest, AStartPutsBackWhatADamagedJournalStillHolds) {
  const rect staged{0, 0, 960, 520};
  std::vector<windowHandle> windows = {window, sim.scene.addWindow(rect{10, 20, 300, 200}, WS_THICKFRAME),
                                       sim.scene.addWindow(rect{400, 20, 800, 300}, WS_THICKFRAME)};
  std::vector<std::string> entries;
  for (windowHandle w : windows) {
    rect r = *sim.scene.windowRect(w);
    std::uint32_t process = 0;
    std::uint32_t thread = sim.desktop.GetWindowThreadProcessId(w, &process);
    entries.push_back("{\"window\":" + std::to_string(handleValue(w)) + ",\"process\":" + std::to_string(process) +
                      ",\"thread\":" + std::to_string(thread) + ",\"rect\":[" + std::to_string(r.Left) + "," +
                      std::to_string(r.Top) + "," + std::to_string(r.Right) + "," + std::to_string(r.Bottom) +
                      "],\"staged\":[0,0,960,520],\"maximized\":false}");
  }
  std::vector<rect> originals;
  for (windowHandle w : windows) originals.push_back(*sim.scene.windowRect(w));
  const std::string whole = "{\"windows\":[" + entries[0] + "," + entries[1] + "," + entries[2] + "]}";
  std::string damagedEntry = entries[1];
  damagedEntry[damagedEntry.find(':')] = ';';
  struct Case {
    const char* what;
    std::string text;
    std::vector<bool> putBack;
    bool keptAside;
  };
  const std::vector<Case> cases = {
      {"a byte-order mark", "\xEF\xBB\xBF" + whole, {true, true, true}, false},
      {"a stray byte after it", whole + "x", {true, true, true}, true},
      {"cut short in the last entry", whole.substr(0, whole.size() - 30), {true, true, false}, true},
      {"a damaged entry",
       "{\"windows\":[" + entries[0] + "," + damagedEntry + "," + entries[2] + "]}",
       {true, false, true},
       true},
      {"over 1 MiB", whole + std::string(1024 * 1024, ' '), {false, false, false}, false},
  };
  const std::string dir = home + "/.config/vistrel";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (windowHandle w : windows) sim.desktop.SetWindowPos(w, kNoWindow, 0, 0, 960, 520, 0);
    std::ofstream(dir + "/stage.json") << c.text;
    {
      App next(Os{desktop, sim.shell, sim.magnifier, sim.clock, system});  // the start after a kill
      next.start();
      next.shutdown();
    }
    for (std::size_t i = 0; i < windows.size(); ++i) {
      EXPECT_EQ(sim.scene.windowRect(windows[i]), c.putBack[i] ? originals[i] : staged) << "window " << i;
    }
    std::string kept;
    EXPECT_EQ(sim.system.readFile(dir + "/stage.json.unreadable", &kept), c.keptAside);
    if (c.keptAside) {
      EXPECT_EQ(kept, c.text);
    }
    std::string log = logText();
    if (c.keptAside) {
      EXPECT_NE(log.find("stage.json could not be read whole"), std::string::npos) << log;
      std::size_t read = std::count(c.putBack.begin(), c.putBack.end(), true);
      EXPECT_NE(log.find(std::to_string(read) + " whole window entries were read"), std::string::npos) << log;
    }
    if (c.text.size() > System::kMaxReadFileBytes) {
      EXPECT_NE(log.find("stage.json is there but could not be read"), std::string::npos) << log;
      EXPECT_EQ(std::filesystem::file_size(dir + "/stage.json"), c.text.size()) << "left as it is";
    }
  }
}

}  // namespace
}  // namespace vistrel
