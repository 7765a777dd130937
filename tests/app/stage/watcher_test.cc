/*
 * Checks which Control key presses count as a double tap, and what a watcher pass does to the
 * stage when one completes. The first tests feed a DoubleTapDetector hand-written polls; the later
 * ones set keys in the simulated scene and run whole passes. Both hand over the time as a callable
 * returning chosen milliseconds, so the limits are tested exactly. A detector carries state from
 * one poll to the next, so polls go to the same object in time order.
 */
#include "src/app/stage/watcher.h"

#include <gtest/gtest.h>

#include "tests/app/stage_fixture.h"

namespace vistrel {
namespace {

using namespace std::chrono_literals;

// One poll: its time in ms, and whether Control and another key are down.
struct Poll {
  int ms;
  bool control;
  bool other = false;
};

// The polls that completed a double tap, by index.
std::vector<int> doubleTaps(const std::vector<Poll>& polls) {
  // One detector sees the whole sequence, so the state left by one poll decides how the next is
  // judged.
  DoubleTapDetector detector;
  std::vector<int> fired;
  for (std::size_t i = 0; i < polls.size(); ++i) {
    // The clock is a callable, not a value, because the detector may decide not to read it. This
    // one returns the time of the current poll, counted from the clock's epoch.
    auto now = [&] { return WatcherClock::time_point{} + std::chrono::milliseconds(polls[i].ms); };
    if (detector.poll(polls[i].control, polls[i].other, now)) fired.push_back(static_cast<int>(i));
  }
  return fired;
}

// An index in the last column names the poll that fires, which is the release of the second tap.
// The 349 and 350 ms rows pin the limit, measured from press to press: presses at 0 and 349 pair,
// presses at 0 and 350 do not.
TEST(DoubleTapDetector, CountsOnlyTwoCleanQuickTaps) {
  // With these names a row reads as a key sequence: C is Control down, !C is Control up, and a
  // missing third value means no other key is down.
  const bool C = true;
  const bool O = true;
  struct Case {
    const char* name;
    std::vector<Poll> polls;
    std::vector<int> fired;
  } cases[] = {
      {"Ctrl Ctrl: on the second release", {{0, C}, {60, !C}, {150, C}, {210, !C}}, {3}},
      {"the second press 349 ms after the first", {{0, C}, {60, !C}, {349, C}, {400, !C}}, {3}},
      {"the second press 350 ms after", {{0, C}, {60, !C}, {350, C}, {400, !C}}, {}},
      {"Ctrl+C Ctrl+V", {{0, C}, {40, C, O}, {60, C}, {80, !C}, {150, C}, {170, C, O}, {200, C}, {220, !C}}, {}},
      {"Ctrl+Z twice, the letter seen only in the first", {{0, C}, {20, C, O}, {40, !C}, {100, C}, {140, !C}}, {}},
      {"Ctrl held, then a tap", {{0, C}, {500, C}, {1000, C}, {1018, !C}, {1100, C}, {1150, !C}}, {}},
      {"Ctrl Shift Ctrl", {{0, C}, {60, !C}, {100, !C, O}, {120, !C}, {150, C}, {210, !C}}, {}},
      {"Ctrl with a click", {{0, C}, {30, C, O}, {60, !C}, {150, C}, {210, !C}}, {}},
      {"a key held from before the first press", {{0, C, O}, {60, !C, O}, {150, C, O}, {210, !C, O}}, {}},
      {"a key pressed with the second press", {{0, C}, {60, !C}, {150, C, O}, {210, !C}}, {}},
      {"the second press held", {{0, C}, {60, !C}, {150, C}, {600, !C}}, {}},
      {"a third tap starts a new pair", {{0, C}, {60, !C}, {150, C}, {210, !C}, {300, C}, {360, !C}}, {3}},
      {"four quick taps are two pairs",
       {{0, C}, {40, !C}, {100, C}, {140, !C}, {200, C}, {240, !C}, {300, C}, {340, !C}},
       {3, 7}},
      {"a shortcut, then a clean pair", {{0, C}, {20, C, O}, {40, !C}, {100, C}, {140, !C}, {200, C}, {240, !C}}, {6}},
  };
  for (const Case& c : cases) EXPECT_EQ(doubleTaps(c.polls), c.fired) << c.name;
}

TEST(DoubleTapDetector, WatchesOtherKeysOnlyWhileATapIsUnderWay) {
  DoubleTapDetector detector;
  int ms = 0;
  int clockReads = 0;
  auto now = [&] {
    ++clockReads;
    return WatcherClock::time_point{} + std::chrono::milliseconds(ms);
  };
  // Idle polls run from 0 to 990 ms, and the loop leaves ms at 1008, the time of the press that
  // follows.
  for (; ms < 1000; ms += 18) detector.poll(false, false, now);
  EXPECT_FALSE(detector.watchingOtherKeys());
  EXPECT_EQ(clockReads, 0) << "an idle poll reads no clock";
  detector.poll(true, false, now);
  EXPECT_TRUE(detector.watchingOtherKeys());
  ms += 60;
  detector.poll(false, false, now);
  EXPECT_TRUE(detector.watchingOtherKeys()) << "a tap waits for its pair";
  // This poll comes at 1468 ms, 460 ms after the press at 1008, so a second press could no longer
  // pair with it.
  ms += 400;
  detector.poll(false, false, now);
  EXPECT_FALSE(detector.watchingOtherKeys()) << "no pair in time";
}

class WatcherPassTest : public StageTest {
 protected:
  // Runs a single pass directly at the given time, with the fixture's own detector, so a test
  // decides exactly when each key state is sampled.
  void pass(int ms) {
    app.watcher().runPass(detector, [&] { return WatcherClock::time_point{} + std::chrono::milliseconds(ms); });
  }
  void setDoubleTap(bool on) {
    setConfig([on](StageConfig& c) { c.doubleTapCtrl = on; });
  }
  // A tap takes two passes, down at ms and up 18 ms later, and leaves Control up. The gap between
  // two taps is therefore the difference of their arguments.
  void tap(int ms) {
    sim.scene.setKeyDown(VK_CONTROL, true);
    pass(ms);
    sim.scene.setKeyDown(VK_CONTROL, false);
    pass(ms + 18);
  }
  DoubleTapDetector detector;
};

TEST_F(WatcherPassTest, DoubleTapLatchesAndReleasesTheStageInTheRecordsFitMode) {
  setDoubleTap(true);
  app.stage().setFitMode("fitHorizontalWidth");
  // Presses at 0 and 200 ms pair, and the release at 218 ms starts the stage. The press at 1000 is
  // too late to join them, so it opens a new pair with the one at 1300, which releases the stage.
  tap(0);
  tap(200);
  EXPECT_TRUE(magActive());
  EXPECT_EQ(lastMessage(), "Magnified to fill the screen's width");
  tap(1000);
  tap(1300);
  EXPECT_FALSE(magActive());
}

// Ordinary editing with the double tap on: Control held for a letter, the
// letter seen down or only as a press between two passes, or a click.
TEST_F(WatcherPassTest, ShortcutsAndClicksNeverStage) {
  setDoubleTap(true);
  // Control is down from ms to the pass at ms + 54, which sees it up. A quick key goes down and up
  // between two passes, so none finds it held.
  auto shortcut = [&](int ms, std::int32_t key, bool quick) {
    sim.scene.setKeyDown(VK_CONTROL, true);
    pass(ms);
    if (quick) {
      sim.scene.tapKey(key);
    } else {
      sim.scene.setKeyDown(key, true);
      pass(ms + 18);
      sim.scene.setKeyDown(key, false);
    }
    pass(ms + 36);
    sim.scene.setKeyDown(VK_CONTROL, false);
    pass(ms + 54);
  };
  shortcut(0, 'C', false);
  // This comes 150 ms after the previous shortcut, well inside the limit, so only the letter keeps
  // the two Control presses from counting as a pair.
  shortcut(150, 'V', false);
  shortcut(1000, 'Z', true);
  shortcut(1150, 'Z', true);
  shortcut(2000, 0x01, false);  // VK_LBUTTON: Ctrl+click
  shortcut(2150, 0x01, false);
  EXPECT_FALSE(magActive());
  tap(3000);
  tap(3150);
  EXPECT_TRUE(magActive()) << "a clean pair still stages";
}

// With nothing under way a pass reads Control alone.
TEST_F(WatcherPassTest, AnIdlePassReadsOneKey) {
  setDoubleTap(true);
  // Drops the calls made while the fixture was set up, so the two counted below are one key read
  // for each of the two passes.
  sim.scene.clearCalls();
  pass(0);
  pass(18);
  EXPECT_EQ(sim.scene.callsNamed("GetAsyncKeyState").size(), 2u);
}

TEST_F(WatcherPassTest, SwitchOffDoesNotPollNorTouchTheView) {
  app.stage().toggle("fitScreen");
  sim.scene.clearCalls();
  // Control is held so that a pass that did poll would have something to find. Setting the key
  // records no call itself, which lets the test expect an empty list.
  sim.scene.setKeyDown(VK_CONTROL, true);
  pass(0);
  pass(18);
  EXPECT_TRUE(sim.scene.calls().empty()) << "the view's ticks are the view thread's";
  EXPECT_TRUE(magActive());
}

TEST_F(WatcherPassTest, IdlePassOnlyCopiesTheRecord) {
  sim.scene.clearCalls();
  pass(0);
  EXPECT_TRUE(sim.scene.calls().empty());
}

}  // namespace
}  // namespace vistrel
