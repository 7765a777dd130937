#include "src/core/tick_schedule.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vistrel
