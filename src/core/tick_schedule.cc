#include "src/core/tick_schedule.h"

#include <algorithm>

namespace vistrel {

TickClock::time_point nextDueTime(TickClock::time_point due, TickClock::time_point ranAt,
                                  std::chrono::microseconds period) {
  TickClock::duration late = ranAt - due;
  if (late < period) return due + period;
  auto missed = late / period;  // whole periods gone by
  return due + (missed + 1) * period;
}

std::chrono::microseconds refreshPeriodOf(std::optional<std::pair<std::uint32_t, std::uint32_t>> rate) {
  constexpr std::chrono::microseconds kSixtyHertz{16667};
  if (!rate || rate->first == 0 || rate->second == 0) return kSixtyHertz;
  std::int64_t period = std::int64_t{1000000} * rate->second / rate->first;
  // Nothing refreshes faster than 1 kHz or slower than 10 Hz: anything else
  // is a rate read wrong.
  if (period < 1000 || period > 100000) return kSixtyHertz;
  return std::chrono::microseconds(period);
}

void ViewPacer::restart(TickClock::time_point now) {
  nextGrid_ = now;
  lastChangeForPointer_ = false;
  pointerDue_.reset();
}

void ViewPacer::pointerMoved(TickClock::time_point now) {
  if (pointerDue_) return;  // a push for the pointer is already due
  pointerDue_ = lastChange_ ? std::max(now, *lastChange_ + refresh_) : now;
}

bool ViewPacer::takeDue(TickClock::time_point now) {
  if (nextGrid_ && now >= *nextGrid_) {
    nextGrid_ = nextDueTime(*nextGrid_, now, grid_);
    pushingForPointer_ = false;
    return !(lastChangeForPointer_ && lastChange_ && now - *lastChange_ < refresh_);
  }
  pushingForPointer_ = true;
  return pointerDue_ && now >= *pointerDue_;
}

void ViewPacer::pushed(TickClock::time_point now, bool changed) {
  pointerDue_.reset();  // the push read the pointer where it is now
  if (!changed) return;
  lastChange_ = now;
  lastChangeForPointer_ = pushingForPointer_;
}

std::optional<TickClock::time_point> ViewPacer::wakeAt() const {
  if (nextGrid_ && pointerDue_) return std::min(*nextGrid_, *pointerDue_);
  return nextGrid_ ? nextGrid_ : pointerDue_;
}

}  // namespace vistrel
