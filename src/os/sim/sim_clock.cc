// The simulated kernel waits (events and waitable timers, in real time) and
// the timer resolution.
#include "src/os/sim/sim_clock.h"

#include <algorithm>

#include "src/base/win_constants.h"

namespace vistrel {

using SteadyClock = std::chrono::steady_clock;

waitHandle SimClock::CreateEventW(bool manualReset, bool initialState) {
  MutexLock lock(s_.mutex);
  waitHandle handle{s_.nextWaitHandle++};
  s_.logCall("CreateEventW", manualReset, initialState);
  waitObjects_[handle] = WaitObject{false, manualReset, initialState, std::nullopt};
  return handle;
}

// Returns false for an unknown handle and for a timer, which its due time signals instead.
// Sleepers share one condition, so all are woken and each rechecks its own handles.
bool SimClock::SetEvent(waitHandle event) {
  MutexLock lock(s_.mutex);
  auto it = waitObjects_.find(event);
  if (it == waitObjects_.end() || it->second.timer) return false;
  it->second.signalled = true;
  s_.waitObjectsChanged.signalAll();
  return true;
}

waitHandle SimClock::CreateWaitableTimerExW(std::uint32_t flags) {
  MutexLock lock(s_.mutex);
  s_.logCall("CreateWaitableTimerExW", flags);
  // Refused before a handle is taken, so the counter stays put and the caller gets the empty
  // handle.
  if ((flags & CREATE_WAITABLE_TIMER_HIGH_RESOLUTION) && !highResolutionTimer_) return waitHandle{};
  waitHandle handle{s_.nextWaitHandle++};
  // Not manual-reset, so one wait takes each expiry. With no due time it stays quiet until
  // SetWaitableTimer arms it.
  waitObjects_[handle] = WaitObject{true, false, false, std::nullopt};
  return handle;
}

// Not logged: the view arms its timer 55 times a second.
bool SimClock::SetWaitableTimer(waitHandle timer, std::int64_t dueTime) {
  MutexLock lock(s_.mutex);
  auto it = waitObjects_.find(timer);
  if (it == waitObjects_.end() || !it->second.timer || dueTime > 0) return false;  // only relative times
  // Arming again discards an expiry that no wait has taken yet.
  it->second.signalled = false;
  // Due times count in units of 100 ns, negative for relative ones: -180000 becomes 18,000,000 ns,
  // 18 ms from now.
  it->second.due = SteadyClock::now() + std::chrono::nanoseconds(-dueTime * 100);
  // Threads already asleep chose their wake-up time without this one and must choose again.
  s_.waitObjectsChanged.signalAll();
  return true;
}

// Not logged, for the same reason.
std::uint32_t SimClock::WaitForMultipleObjects(std::uint32_t count, const waitHandle* handles,
                                               std::uint32_t milliseconds) {
  MutexLock lock(s_.mutex);
  return waitLocked(count, handles, milliseconds, false);
}

std::uint32_t SimClock::MsgWaitForMultipleObjects(std::uint32_t count, const waitHandle* handles,
                                                  std::uint32_t milliseconds, std::uint32_t) {
  MutexLock lock(s_.mutex);
  return waitLocked(count, handles, milliseconds, true);
}

// Each pass looks at the handles, then at the thread's events and input, then at the deadline, and
// sleeps if none of them ends the wait.
std::uint32_t SimClock::waitLocked(std::uint32_t count, const waitHandle* handles, std::uint32_t milliseconds,
                                   bool wakeOnEvents) {
  std::optional<SteadyClock::time_point> deadline;
  if (milliseconds != INFINITE) deadline = SteadyClock::now() + std::chrono::milliseconds(milliseconds);
  bool idle = false;
  // Each return goes through here, failures and timeouts included, so a call counted in
  // idleWaiters_ is taken out again.
  auto finish = [&](std::uint32_t result) REQUIRES(s_.mutex) {
    if (idle) --idleWaiters_;
    ++waitsReturned_;
    return result;
  };
  std::thread::id self = std::this_thread::get_id();
  for (;;) {
    SteadyClock::time_point now = SteadyClock::now();
    std::optional<SteadyClock::time_point> wakeAt = deadline;
    for (std::uint32_t i = 0; i < count; ++i) {
      // Looked up anew on each pass, since CloseHandle may have erased the object during the
      // sleep.
      auto it = waitObjects_.find(handles[i]);
      if (it == waitObjects_.end()) return finish(WAIT_FAILED);
      WaitObject& object = it->second;
      if (object.due && *object.due <= now) {
        object.due.reset();
        object.signalled = true;
      }
      if (object.signalled) {
        // The first wait to see an auto-reset object takes its signal; a manual-reset one stays
        // signalled. The lowest signalled index wins: if only the second of two handles is
        // signalled, the result is WAIT_OBJECT_0 + 1.
        if (!object.manualReset) object.signalled = false;
        return finish(WAIT_OBJECT_0 + i);
      }
      if (object.due) wakeAt = wakeAt ? std::min(*wakeAt, *object.due) : *object.due;
    }
    if (wakeOnEvents) {
      for (const SimScene::PendingEvent& event : s_.pendingEvents) {
        // Only events for hooks set by this thread wake it; one whose hook has been removed is
        // passed over.
        auto hook = s_.eventHooks.find(event.hook);
        if (hook != s_.eventHooks.end() && hook->second.thread == self) return finish(WAIT_OBJECT_0 + count);
      }
      if (s_.inputDueOn(self)) return finish(WAIT_OBJECT_0 + count);
    }
    // Tested after the handles, so a timeout of 0 still makes one full pass and can return a
    // signal.
    if (deadline && now >= *deadline) return finish(WAIT_TIMEOUT);
    bool nowIdle = !wakeAt;
    if (nowIdle != idle) {
      idleWaiters_ += nowIdle ? 1 : -1;
      idle = nowIdle;
    }
    if (wakeAt) {
      s_.waitObjectsChanged.waitOnceFor(s_.mutex, *wakeAt - now);
    } else {
      s_.waitObjectsChanged.waitOnce(s_.mutex);
    }
  }
}

bool SimClock::CloseHandle(waitHandle handle) {
  MutexLock lock(s_.mutex);
  s_.logCall("CloseHandle", handle);
  return waitObjects_.erase(handle) > 0;
}

std::uint32_t SimClock::timeBeginPeriod(std::uint32_t milliseconds) {
  MutexLock lock(s_.mutex);
  s_.logCall("timeBeginPeriod", milliseconds);
  // Only the balance of calls is kept, not the period asked for.
  ++raisedTimerResolutions_;
  return TIMERR_NOERROR;
}

std::uint32_t SimClock::timeEndPeriod(std::uint32_t milliseconds) {
  MutexLock lock(s_.mutex);
  s_.logCall("timeEndPeriod", milliseconds);
  --raisedTimerResolutions_;
  return TIMERR_NOERROR;
}

bool SimClock::SetCurrentThreadPriority(std::int32_t priority) {
  MutexLock lock(s_.mutex);
  s_.logCall("SetCurrentThreadPriority", priority);
  return true;
}

void SimClock::setHighResolutionTimerAvailable(bool available) {
  MutexLock lock(s_.mutex);
  highResolutionTimer_ = available;
}

int SimClock::idleWaiters() {
  MutexLock lock(s_.mutex);
  return idleWaiters_;
}

std::uint64_t SimClock::waitsReturned() {
  MutexLock lock(s_.mutex);
  return waitsReturned_;
}

int SimClock::raisedTimerResolutions() {
  MutexLock lock(s_.mutex);
  return raisedTimerResolutions_;
}

}  // namespace vistrel
