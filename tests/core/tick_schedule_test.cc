#include "src/core/tick_schedule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace vistrel {
namespace {

using std::chrono::microseconds;

TEST(TickSchedule, LateWakeUpsNeverPushTheGridBack) {
  constexpr microseconds kPeriod{18000};
  struct Case {
    microseconds late;
    microseconds next;  // after the due time that was missed
  };
  for (const Case& c : std::vector<Case>{
           {microseconds{0}, microseconds{18000}},
           {microseconds{500}, microseconds{18000}},
           {microseconds{5000}, microseconds{18000}},
           {microseconds{17999}, microseconds{18000}},
           {microseconds{18000}, microseconds{36000}},  // a whole period late: skip, do not bunch
           {microseconds{40000}, microseconds{54000}},
       }) {
    TickClock::time_point due{std::chrono::seconds(100)};
    EXPECT_EQ(nextDueTime(due, due + c.late, kPeriod) - due, c.next) << c.late.count();
  }

  // Over many ticks that each wake 0.7 ms late the mean interval stays the
  // period: the due times are those of a perfect clock.
  TickClock::time_point first{std::chrono::seconds(5)};
  TickClock::time_point due = first;
  for (int tick = 0; tick < 1000; ++tick) due = nextDueTime(due, due + microseconds(700), kPeriod);
  EXPECT_EQ(due - first, 1000 * kPeriod);
}

TEST(TickSchedule, RefreshPeriodFromTheCompositorsRate) {
  using Rate = std::optional<std::pair<std::uint32_t, std::uint32_t>>;
  EXPECT_EQ(refreshPeriodOf(Rate({60, 1})), microseconds(16666));
  EXPECT_EQ(refreshPeriodOf(Rate({60000, 1001})), microseconds(16683));  // 59.94 Hz
  EXPECT_EQ(refreshPeriodOf(Rate({144, 1})), microseconds(6944));
  for (Rate unusable : {Rate(), Rate({0, 1}), Rate({60, 0}), Rate({5000, 1}), Rate({1, 1})})
    EXPECT_EQ(refreshPeriodOf(unusable), microseconds(16667));
}

// Pushes over a timeline of grid wake-ups and pointer moves, in
// milliseconds from the stage's start.
class PacerTimeline {
 public:
  explicit PacerTimeline(int refreshMicros) : pacer_(microseconds(18000), microseconds(refreshMicros)) {
    pacer_.restart(at(0));
  }
  static TickClock::time_point at(double ms) {
    return TickClock::time_point{std::chrono::seconds(50)} + microseconds(static_cast<long>(ms * 1000));
  }
  // Runs the pacer as the view thread does, until `endMs`, with the pointer
  // moving at each of `movesMs`; returns the push times.
  std::vector<double> run(std::vector<double> movesMs, double endMs, double wakeLateMs = 0) {
    std::vector<double> pushes;
    double now = 0;
    std::size_t nextMove = 0;
    bool moved = true;  // the first push shows the stage
    while (now <= endMs) {
      if (pacer_.takeDue(at(now))) {
        // The view changes only when the pointer moved since the last push.
        pacer_.pushed(at(now), std::exchange(moved, false));
        pushes.push_back(std::round(now * 1000) / 1000);
      }
      double wake = std::chrono::duration<double, std::milli>(*pacer_.wakeAt() - at(0)).count() + wakeLateMs;
      if (nextMove < movesMs.size() && movesMs[nextMove] < wake) {
        now = movesMs[nextMove++];
        pacer_.pointerMoved(at(now));
        moved = true;
      } else {
        now = wake;
      }
    }
    return pushes;
  }

 private:
  ViewPacer pacer_;
};

TEST(TickSchedule, PointerPushesAtOnceButNeverTwiceInARefresh) {
  // At rest: the grid alone, as before.
  EXPECT_EQ(PacerTimeline(16667).run({}, 60), (std::vector<double>{0, 18, 36, 54}));
  // The first move after a rest is pushed at once (the pushes at rest
  // changed nothing); the grid tick within the refresh after it is skipped.
  EXPECT_EQ(PacerTimeline(16667).run({25}, 60), (std::vector<double>{0, 18, 25, 54}));
  // A move within a refresh of the last change waits for the period to end;
  // more moves meanwhile make no more pushes.
  EXPECT_EQ(PacerTimeline(16667).run({20, 22, 30}, 60), (std::vector<double>{0, 18, 20, 36.667, 54}));
  // A restart (a zoom) pushes at once whatever is due.
  ViewPacer pacer(microseconds(18000), microseconds(16667));
  pacer.restart(PacerTimeline::at(0));
  ASSERT_TRUE(pacer.takeDue(PacerTimeline::at(0)));
  pacer.pushed(PacerTimeline::at(0), true);
  pacer.pointerMoved(PacerTimeline::at(1));
  pacer.restart(PacerTimeline::at(2));
  EXPECT_TRUE(pacer.takeDue(PacerTimeline::at(2)));
  EXPECT_EQ(pacer.wakeAt(), PacerTimeline::at(20));
  // With the grid stopped (no glide), only the pointer brings a push.
  pacer.pushed(PacerTimeline::at(2), true);
  pacer.stopGrid();
  EXPECT_FALSE(pacer.wakeAt()) << "nothing due at rest";
  EXPECT_FALSE(pacer.takeDue(PacerTimeline::at(40)));
  pacer.pointerMoved(PacerTimeline::at(41));
  EXPECT_TRUE(pacer.takeDue(PacerTimeline::at(41)));
}

TEST(TickSchedule, AMovingPointerPushesOncePerRefresh) {
  // A 1 kHz mouse moving for half a second on a 60 Hz and a 144 Hz display.
  for (int refresh : {16667, 6944}) {
    std::vector<double> moves;
    for (int ms = 1; ms <= 500; ++ms) moves.push_back(ms);
    std::vector<double> pushes = PacerTimeline(refresh).run(moves, 500, 0.3);
    for (std::size_t i = 1; i < pushes.size(); ++i)
      EXPECT_GE(pushes[i] - pushes[i - 1], refresh / 1000.0 - 1e-6) << refresh << " at " << pushes[i];
    EXPECT_GE(pushes.size(), 500.0 / (refresh / 1000.0 + 1.5)) << refresh;
  }
}

}  // namespace
}  // namespace vistrel
