#include "src/core/tick_schedule.h"

namespace vistrel {

TickClock::time_point nextDueTime(TickClock::time_point due, TickClock::time_point ranAt,
                                  std::chrono::microseconds period) {
  TickClock::duration late = ranAt - due;
  if (late < period) return due + period;
  auto missed = late / period;  // whole periods gone by
  return due + (missed + 1) * period;
}

}  // namespace vistrel
