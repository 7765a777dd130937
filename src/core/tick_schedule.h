// When the view's next tick is due. Due times lie on a grid a period apart
// from the first tick of a stage: a late wake-up never pushes the later
// ones back, so the mean interval is the period itself. Pure.
#pragma once

#include <chrono>

namespace vistrel {

using TickClock = std::chrono::steady_clock;

// The due time after a tick that was due at `due` and ran at `ranAt`:
// exactly one period after `due`; or, when the tick ran a whole period late
// or more, the first due time on the same grid after `ranAt`, so that late
// ticks are skipped rather than run in a bunch.
TickClock::time_point nextDueTime(TickClock::time_point due, TickClock::time_point ranAt,
                                  std::chrono::microseconds period);

}  // namespace vistrel
