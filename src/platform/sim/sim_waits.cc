// The simulated desktop's kernel waits (events and waitable timers, in real
// time), the timer resolution, and windows that stop answering.
#include <algorithm>

#include "src/platform/sim/sim_desktop.h"
#include "src/platform/sim/sim_log_format.h"
#include "src/platform/win_constants.h"

namespace vistrel {

using Clock = std::chrono::steady_clock;
using sim::call;
using sim::hex;

void SimDesktop::hangWindow(windowHandle window) {
  MutexLock lock(mutex_);
  hungWindows_.insert(window);
}

void SimDesktop::releaseHungWindow(windowHandle window) {
  MutexLock lock(mutex_);
  hungWindows_.erase(window);
  hungReleased_.signalAll();
}

int SimDesktop::blockedWindowMoves() {
  MutexLock lock(mutex_);
  return blockedMoves_;
}

void SimDesktop::setHighResolutionTimerAvailable(bool available) {
  MutexLock lock(mutex_);
  highResolutionTimer_ = available;
}

int SimDesktop::idleWaiters() {
  MutexLock lock(mutex_);
  return idleWaiters_;
}

std::uint64_t SimDesktop::waitsReturned() {
  MutexLock lock(mutex_);
  return waitsReturned_;
}

int SimDesktop::raisedTimerResolutions() {
  MutexLock lock(mutex_);
  return raisedTimerResolutions_;
}

waitHandle SimDesktop::CreateEventW(bool manualReset, bool initialState) {
  MutexLock lock(mutex_);
  waitHandle handle = nextWaitHandle_++;
  log(call("CreateEventW", manualReset, initialState));
  waitObjects_[handle] = WaitObject{false, manualReset, initialState, std::nullopt};
  return handle;
}

bool SimDesktop::SetEvent(waitHandle event) {
  MutexLock lock(mutex_);
  auto it = waitObjects_.find(event);
  if (it == waitObjects_.end() || it->second.timer) return false;
  it->second.signalled = true;
  waitObjectsChanged_.signalAll();
  return true;
}

waitHandle SimDesktop::CreateWaitableTimerExW(std::uint32_t flags) {
  MutexLock lock(mutex_);
  log(call("CreateWaitableTimerExW", hex(flags)));
  if ((flags & CREATE_WAITABLE_TIMER_HIGH_RESOLUTION) && !highResolutionTimer_) return 0;
  waitHandle handle = nextWaitHandle_++;
  waitObjects_[handle] = WaitObject{true, false, false, std::nullopt};
  return handle;
}

// Not logged: the view arms its timer 55 times a second.
bool SimDesktop::SetWaitableTimer(waitHandle timer, std::int64_t dueTime) {
  MutexLock lock(mutex_);
  auto it = waitObjects_.find(timer);
  if (it == waitObjects_.end() || !it->second.timer || dueTime > 0) return false;  // only relative times
  it->second.signalled = false;
  it->second.due = Clock::now() + std::chrono::nanoseconds(-dueTime * 100);
  waitObjectsChanged_.signalAll();
  return true;
}

// Not logged, for the same reason.
std::uint32_t SimDesktop::WaitForMultipleObjects(std::uint32_t count, const waitHandle* handles,
                                                 std::uint32_t milliseconds) {
  MutexLock lock(mutex_);
  std::optional<Clock::time_point> deadline;
  if (milliseconds != INFINITE) deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  bool idle = false;
  auto finish = [&](std::uint32_t result) REQUIRES(mutex_) {
    if (idle) --idleWaiters_;
    ++waitsReturned_;
    return result;
  };
  for (;;) {
    Clock::time_point now = Clock::now();
    std::optional<Clock::time_point> wakeAt = deadline;
    for (std::uint32_t i = 0; i < count; ++i) {
      auto it = waitObjects_.find(handles[i]);
      if (it == waitObjects_.end()) return finish(WAIT_FAILED);
      WaitObject& object = it->second;
      if (object.due && *object.due <= now) {
        object.due.reset();
        object.signalled = true;
      }
      if (object.signalled) {
        if (!object.manualReset) object.signalled = false;
        return finish(WAIT_OBJECT_0 + i);
      }
      if (object.due) wakeAt = wakeAt ? std::min(*wakeAt, *object.due) : *object.due;
    }
    if (deadline && now >= *deadline) return finish(WAIT_TIMEOUT);
    bool nowIdle = !wakeAt;
    if (nowIdle != idle) {
      idleWaiters_ += nowIdle ? 1 : -1;
      idle = nowIdle;
    }
    if (wakeAt) {
      waitObjectsChanged_.waitOnceFor(mutex_, *wakeAt - now);
    } else {
      waitObjectsChanged_.waitOnce(mutex_);
    }
  }
}

bool SimDesktop::CloseHandle(waitHandle handle) {
  MutexLock lock(mutex_);
  log(call("CloseHandle", handle));
  return waitObjects_.erase(handle) > 0;
}

std::uint32_t SimDesktop::timeBeginPeriod(std::uint32_t milliseconds) {
  MutexLock lock(mutex_);
  log(call("timeBeginPeriod", milliseconds));
  ++raisedTimerResolutions_;
  return TIMERR_NOERROR;
}

std::uint32_t SimDesktop::timeEndPeriod(std::uint32_t milliseconds) {
  MutexLock lock(mutex_);
  log(call("timeEndPeriod", milliseconds));
  --raisedTimerResolutions_;
  return TIMERR_NOERROR;
}

}  // namespace vistrel
