// A precise clock for one thread's periodic work, and a way for any other
// thread to wake that thread at once.
//
// How the clock is chosen on Windows: the default timer resolution is the
// 15.625 ms system tick, so an 18 ms wait there lasts two ticks (31.25 ms).
// A waitable timer created with CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
// (Windows 10 1803 and later) fires on time without touching the system-wide
// resolution. Where that flag is refused, the timer is an ordinary one and
// the thread raises the system timer resolution to 1 ms with timeBeginPeriod
// only while it ticks (setTicking(true)), lowering it again with
// timeEndPeriod when it stops: a raised resolution costs the whole machine
// power, so it is never held while idle.
#pragma once

#include <chrono>
#include <cstdint>

#include "src/base/win_types.h"
#include "src/os/clock.h"
#include "src/os/scoped.h"
#include "src/os/shell.h"

namespace vistrel {

class TickTimer {
 public:
  // Whether the owner sleeps for periods (sleepFor) or only until woken.
  enum class Kind { kPeriodic, kWakeOnly };
  // pump, when given, retrieves the owner thread's messages during waits
  // that setPumpMessages turned on.
  explicit TickTimer(Clock& clock, Shell* pump = nullptr, Kind kind = Kind::kPeriodic);
  ~TickTimer();
  TickTimer(const TickTimer&) = delete;
  TickTimer& operator=(const TickTimer&) = delete;

  // Any thread: ends the owner's current or next wait at once.
  void wake();

  // Owner thread, kPeriodic only. Waits until `period` has passed or wake()
  // is called; returns true iff woken.
  bool sleepFor(std::chrono::microseconds period);
  // Owner thread. Waits for wake() with no timeout: an idle thread costs
  // nothing.
  void sleepUntilWoken();
  // Owner thread. Whether periodic waits follow; with an ordinary timer the
  // system timer resolution is raised while they do.
  void setTicking(bool ticking);

  // Owner thread. While on, waits also retrieve the thread's messages, so
  // out-of-context event hooks of the thread run during them.
  void setPumpMessages(bool on) { pumpMessages_ = on; }

 private:
  std::uint32_t wait(const waitHandle* handles, std::uint32_t count);

  Clock& clock_;
  Shell* pump_;
  ScopedWaitHandle wakeEvent_;
  ScopedWaitHandle timer_;
  bool highResolution_ = false;
  bool resolutionRaised_ = false;
  bool pumpMessages_ = false;
};

}  // namespace vistrel
