// When the view's next tick is due. Due times lie on a grid a period apart
// from the first tick of a stage: a late wake-up never pushes the later
// ones back, so the mean interval is the period itself. Pure.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>

namespace vistrel {

using TickClock = std::chrono::steady_clock;

// The due time after a tick that was due at `due` and ran at `ranAt`:
// exactly one period after `due`; or, when the tick ran a whole period late
// or more, the first due time on the same grid after `ranAt`, so that late
// ticks are skipped rather than run in a bunch.
TickClock::time_point nextDueTime(TickClock::time_point due, TickClock::time_point ranAt,
                                  std::chrono::microseconds period);

// The display's refresh period from its rate (DWM_TIMING_INFO.rateRefresh);
// 1/60 s where there is no rate or it makes no sense.
std::chrono::microseconds refreshPeriodOf(std::optional<std::pair<std::uint32_t, std::uint32_t>> rate);

// When the view pushes: on its grid of frames while one runs (from a
// restart, a new stage or a zoom, until stopGrid: the frames of a glide),
// and as soon as the pointer moves, yet never two changes of the view within
// one display refresh: a move pushes at once when a whole refresh period has passed
// since the view last changed, otherwise at the end of that period. A grid
// tick within the refresh period after a change made for the pointer is
// skipped (the view on screen is that fresh). Pushes that change nothing
// (the pointer at rest) do not count, so the first move after a rest is
// pushed at once. Pure: the caller gives the time.
class ViewPacer {
 public:
  ViewPacer(std::chrono::microseconds gridPeriod, std::chrono::microseconds refreshPeriod)
      : grid_(gridPeriod), refresh_(refreshPeriod) {}

  // A new stage or a zoom: a push is due now, and the grid starts from it.
  void restart(TickClock::time_point now);
  // No more frames on the grid (the glide is over): only the pointer's.
  void stopGrid() { nextGrid_.reset(); }
  void setRefreshPeriod(std::chrono::microseconds period) { refresh_ = period; }
  void pointerMoved(TickClock::time_point now);
  // Whether a push is due now. After a true answer the caller pushes and
  // says whether the view changed.
  bool takeDue(TickClock::time_point now);
  void pushed(TickClock::time_point now, bool changed);
  // When to look again; none while nothing is due.
  std::optional<TickClock::time_point> wakeAt() const;

 private:
  std::chrono::microseconds grid_;
  std::chrono::microseconds refresh_;
  std::optional<TickClock::time_point> nextGrid_;
  std::optional<TickClock::time_point> lastChange_;
  bool lastChangeForPointer_ = false;
  bool pushingForPointer_ = false;
  std::optional<TickClock::time_point> pointerDue_;
};

}  // namespace vistrel
