#include "src/app/stage/watcher.h"

#include <gtest/gtest.h>

#include "tests/app/stage_fixture.h"

namespace vistrel {
namespace {

using namespace std::chrono_literals;

// Polls a detector with Control presses at the given times (in ms); each
// press is one poll with the key down followed by one with it up.
std::vector<bool> tapsAt(std::initializer_list<int> pressTimes) {
  DoubleTapDetector detector;
  WatcherClock::time_point origin{};
  std::vector<bool> toggles;
  for (int ms : pressTimes) {
    auto now = [&] { return origin + std::chrono::milliseconds(ms); };
    toggles.push_back(detector.poll(true, now));
    detector.poll(false, now);
  }
  return toggles;
}

TEST(DoubleTapDetector, PairsPressesWithin350Milliseconds) {
  EXPECT_EQ(tapsAt({0, 349}), (std::vector<bool>{false, true}));
  EXPECT_EQ(tapsAt({0, 350}), (std::vector<bool>{false, false}));
  // The late press starts a new pair.
  EXPECT_EQ(tapsAt({0, 350, 600}), (std::vector<bool>{false, false, true}));
  // Three quick presses: the second toggles, the third starts a pair that a
  // fourth completes.
  EXPECT_EQ(tapsAt({0, 100, 200, 300}), (std::vector<bool>{false, true, false, true}));
  // A recorded tap never expires by itself.
  EXPECT_EQ(tapsAt({0, 10000, 10100}), (std::vector<bool>{false, false, true}));
}

TEST(DoubleTapDetector, HeldKeyIsOnePressAndReadsTheClockOnlyOnPresses) {
  DoubleTapDetector detector;
  int clockReads = 0;
  auto now = [&] {
    ++clockReads;
    return WatcherClock::time_point{};
  };
  for (int poll = 0; poll < 200; ++poll) EXPECT_FALSE(detector.poll(true, now));
  EXPECT_EQ(clockReads, 1);
  detector.poll(false, now);
  EXPECT_TRUE(detector.poll(true, now));
}

class WatcherPassTest : public StageTest {
 protected:
  void pass(int ms) {
    app.watcher().runPass(detector, [&] { return WatcherClock::time_point{} + std::chrono::milliseconds(ms); });
  }
  void setDoubleTap(bool on) {
    setConfig([on](StageConfig& c) { c.doubleTapCtrl = on; });
  }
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
  tap(0);
  tap(200);
  EXPECT_TRUE(magActive());
  EXPECT_EQ(lastMessage(), "Magnified to fill the screen's width");
  tap(1000);
  tap(1300);
  EXPECT_FALSE(magActive());
}

TEST_F(WatcherPassTest, SwitchOffDoesNotPollNorTouchTheView) {
  app.stage().toggle("fitScreen");
  sim.scene.clearCalls();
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
