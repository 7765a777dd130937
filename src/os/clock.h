// Waits and timers (kernel32) and the system timer resolution (winmm): what
// a thread's periodic work sleeps on (src/os/tick_timer.h).
//
// Any thread may create, set and close objects; a wait blocks only the
// calling thread. Handles are 0 on failure.
#pragma once

#include <cstdint>

#include "src/base/win_types.h"

namespace vistrel {

class Clock {
 public:
  virtual ~Clock() = default;

  virtual waitHandle CreateEventW(bool manualReset, bool initialState) = 0;
  virtual bool SetEvent(waitHandle event) = 0;
  // A synchronization (auto-reset) timer; 0 when the flags are refused, as
  // CREATE_WAITABLE_TIMER_HIGH_RESOLUTION is before Windows 10 1803.
  virtual waitHandle CreateWaitableTimerExW(std::uint32_t flags) = 0;
  // Arms the timer once: dueTime in 100 ns units, negative for relative.
  // Arming also clears the timer's signal.
  virtual bool SetWaitableTimer(waitHandle timer, std::int64_t dueTime) = 0;
  // Waits for any one of the handles; WAIT_OBJECT_0 + its index, WAIT_TIMEOUT
  // or WAIT_FAILED. The lowest signalled index wins.
  virtual std::uint32_t WaitForMultipleObjects(std::uint32_t count, const waitHandle* handles,
                                               std::uint32_t milliseconds) = 0;
  // As WaitForMultipleObjects, but also ends with WAIT_OBJECT_0 + count when
  // input of wakeMask arrives in the calling thread's queue.
  virtual std::uint32_t MsgWaitForMultipleObjects(std::uint32_t count, const waitHandle* handles,
                                                  std::uint32_t milliseconds, std::uint32_t wakeMask) = 0;
  virtual bool CloseHandle(waitHandle handle) = 0;
  // TIMERR_NOERROR, or TIMERR_NOCANDO when winmm.dll is missing.
  virtual std::uint32_t timeBeginPeriod(std::uint32_t milliseconds) = 0;
  virtual std::uint32_t timeEndPeriod(std::uint32_t milliseconds) = 0;
  // SetThreadPriority for the calling thread (THREAD_PRIORITY_ABOVE_NORMAL
  // is 1).
  virtual bool SetCurrentThreadPriority(std::int32_t priority) = 0;
};

}  // namespace vistrel
