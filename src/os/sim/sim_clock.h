// The simulated kernel waits: events and waitable timers in real time, and
// the system timer resolution.
#pragma once

#include <chrono>
#include <map>
#include <optional>

#include "src/os/clock.h"
#include "src/os/sim/sim_scene.h"

namespace vistrel {

class SimClock final : public Clock {
 public:
  explicit SimClock(SimScene& scene) : s_(scene) {}

  // CreateWaitableTimerExW refuses CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
  // as Windows before 10 1803 does.
  void setHighResolutionTimerAvailable(bool available);
  // Threads blocked in a wait that only a signal can end (no timeout, no
  // armed timer): idle threads, which cost nothing.
  int idleWaiters();
  // WaitForMultipleObjects calls that have returned.
  std::uint64_t waitsReturned();
  // timeBeginPeriod calls not yet matched by timeEndPeriod.
  int raisedTimerResolutions();

  waitHandle CreateEventW(bool manualReset, bool initialState) override;
  bool SetEvent(waitHandle event) override;
  waitHandle CreateWaitableTimerExW(std::uint32_t flags) override;
  bool SetWaitableTimer(waitHandle timer, std::int64_t dueTime) override;
  std::uint32_t WaitForMultipleObjects(std::uint32_t count, const waitHandle* handles,
                                       std::uint32_t milliseconds) override;
  std::uint32_t MsgWaitForMultipleObjects(std::uint32_t count, const waitHandle* handles, std::uint32_t milliseconds,
                                          std::uint32_t wakeMask) override;
  bool CloseHandle(waitHandle handle) override;
  std::uint32_t timeBeginPeriod(std::uint32_t milliseconds) override;
  std::uint32_t timeEndPeriod(std::uint32_t milliseconds) override;
  bool SetCurrentThreadPriority(std::int32_t priority) override;

 private:
  // An event or a waitable timer.
  struct WaitObject {
    bool timer = false;
    bool manualReset = false;
    bool signalled = false;
    std::optional<std::chrono::steady_clock::time_point> due;  // an armed timer
  };
  std::uint32_t waitLocked(std::uint32_t count, const waitHandle* handles, std::uint32_t milliseconds,
                           bool wakeOnEvents) REQUIRES(s_.mutex);

  SimScene& s_;
  std::map<waitHandle, WaitObject> waitObjects_ GUARDED_BY(s_.mutex);
  int idleWaiters_ GUARDED_BY(s_.mutex) = 0;
  std::uint64_t waitsReturned_ GUARDED_BY(s_.mutex) = 0;
  bool highResolutionTimer_ GUARDED_BY(s_.mutex) = true;
  int raisedTimerResolutions_ GUARDED_BY(s_.mutex) = 0;
};

}  // namespace vistrel
