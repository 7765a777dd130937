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
  // The window leaves the set before the signal, under the same lock, so a woken waiter that
  // checks the set finds it gone.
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

// Counts the waits that only a signal can end: they have neither a deadline nor an armed timer.
// waitLocked keeps the number up to date.
int SimDesktop::idleWaiters() {
  MutexLock lock(mutex_);
  return idleWaiters_;
}

// Every result counts, including timeouts and failed handles, because each way out of waitLocked
// goes through finish.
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
  logCall("CreateEventW", manualReset, initialState);
  // The fields are, in order, the timer flag, manual reset, the signalled state and the due time.
  // An event has no due time, so only SetEvent signals it.
  waitObjects_[handle] = WaitObject{false, manualReset, initialState, std::nullopt};
  return handle;
}

bool SimDesktop::SetEvent(waitHandle event) {
  MutexLock lock(mutex_);
  auto it = waitObjects_.find(event);
  // A timer handle is refused as if unknown: timers become signalled only through their due time.
  if (it == waitObjects_.end() || it->second.timer) return false;
  it->second.signalled = true;
  // All waiters share this one condition whatever handles they wait on, so all are woken and each
  // rechecks its own.
  waitObjectsChanged_.signalAll();
  return true;
}

waitHandle SimDesktop::CreateWaitableTimerExW(std::uint32_t flags) {
  MutexLock lock(mutex_);
  logCall("CreateWaitableTimerExW", hex(flags));
  // Plays a Windows that does not know the flag. TickTimer reacts to the 0 by asking again with no
  // flags.
  if ((flags & CREATE_WAITABLE_TIMER_HIGH_RESOLUTION) && !highResolutionTimer_) return 0;
  waitHandle handle = nextWaitHandle_++;
  // The timer starts unarmed and resets itself when a wait consumes its signal.
  waitObjects_[handle] = WaitObject{true, false, false, std::nullopt};
  return handle;
}

// Not logged: the view arms its timer 55 times a second.
bool SimDesktop::SetWaitableTimer(waitHandle timer, std::int64_t dueTime) {
  MutexLock lock(mutex_);
  auto it = waitObjects_.find(timer);
  if (it == waitObjects_.end() || !it->second.timer || dueTime > 0) return false;  // only relative times
  it->second.signalled = false;
  // Due times count in units of 100 ns, negative for relative: -180000 becomes 18,000,000 ns, or
  // 18 ms from now. Zero is due at once.
  it->second.due = Clock::now() + std::chrono::nanoseconds(-dueTime * 100);
  // Threads already asleep worked out their wake time before this change and must do so again.
  waitObjectsChanged_.signalAll();
  return true;
}

// Not logged, for the same reason.
std::uint32_t SimDesktop::WaitForMultipleObjects(std::uint32_t count, const waitHandle* handles,
                                                 std::uint32_t milliseconds) {
  MutexLock lock(mutex_);
  return waitLocked(count, handles, milliseconds, false);
}

// The wake mask is ignored. Only events queued for a hook that the calling thread set count as
// messages.
std::uint32_t SimDesktop::MsgWaitForMultipleObjects(std::uint32_t count, const waitHandle* handles,
                                                    std::uint32_t milliseconds, std::uint32_t) {
  MutexLock lock(mutex_);
  return waitLocked(count, handles, milliseconds, true);
}

// The caller holds mutex_. Each pass looks at the handles, then the hook events, then the
// deadline, and sleeps only if none of them ends the wait.
std::uint32_t SimDesktop::waitLocked(std::uint32_t count, const waitHandle* handles, std::uint32_t milliseconds,
                                     bool wakeOnEvents) {
  std::optional<Clock::time_point> deadline;
  if (milliseconds != INFINITE) deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  bool idle = false;
  // Every return passes through here, so a waiter counted as idle is taken off the count again.
  auto finish = [&](std::uint32_t result) REQUIRES(mutex_) {
    if (idle) --idleWaiters_;
    ++waitsReturned_;
    return result;
  };
  std::thread::id self = std::this_thread::get_id();
  for (;;) {
    Clock::time_point now = Clock::now();
    std::optional<Clock::time_point> wakeAt = deadline;
    for (std::uint32_t i = 0; i < count; ++i) {
      auto it = waitObjects_.find(handles[i]);
      // Handles are looked up afresh on each pass, so one closed during the wait fails it on the
      // next pass.
      if (it == waitObjects_.end()) return finish(WAIT_FAILED);
      WaitObject& object = it->second;
      // A timer fires lazily: its due time turns into a signal when some waiter looks at it, and
      // is cleared so that it fires once.
      if (object.due && *object.due <= now) {
        object.due.reset();
        object.signalled = true;
      }
      // The lowest signalled index wins. TickTimer lists its wake event first, so a wake beats a
      // timer that is due at the same moment.
      if (object.signalled) {
        if (!object.manualReset) object.signalled = false;
        return finish(WAIT_OBJECT_0 + i);
      }
      // Sleep ends at the earliest time of all: with a 50 ms deadline and a timer due in 18 ms,
      // after 18 ms.
      if (object.due) wakeAt = wakeAt ? std::min(*wakeAt, *object.due) : *object.due;
    }
    if (wakeOnEvents) {
      // The event stays queued, so waiting again returns at once until PeekMessageW on this thread
      // takes it out.
      for (const PendingEvent& event : pendingEvents_) {
        auto hook = eventHooks_.find(event.hook);
        if (hook != eventHooks_.end() && hook->second.thread == self) return finish(WAIT_OBJECT_0 + count);
      }
    }
    // Checked after the handles, so a wait of 0 ms still picks up an object that is already
    // signalled.
    if (deadline && now >= *deadline) return finish(WAIT_TIMEOUT);
    bool nowIdle = !wakeAt;
    // The count moves only on a change. A wait can stop being idle midway, when another thread
    // arms a timer it waits on.
    if (nowIdle != idle) {
      idleWaiters_ += nowIdle ? 1 : -1;
      idle = nowIdle;
    }
    if (wakeAt) {
      // One sleep may end early or for another waiter's signal; the loop then checks everything
      // again. The span is positive, since times already reached were handled above.
      waitObjectsChanged_.waitOnceFor(mutex_, *wakeAt - now);
    } else {
      waitObjectsChanged_.waitOnce(mutex_);
    }
  }
}

// The calling thread has no window of its own here: only the hook
// procedures due on it run, with no lock held, and no message comes back.
bool SimDesktop::PeekMessageW(msg*, windowHandle, std::uint32_t, std::uint32_t, std::uint32_t) {
  std::vector<PendingEvent> due;
  {
    MutexLock lock(mutex_);
    std::thread::id self = std::this_thread::get_id();
    for (auto it = pendingEvents_.begin(); it != pendingEvents_.end();) {
      auto hook = eventHooks_.find(it->hook);
      if (hook == eventHooks_.end()) {
        // Events whose hook has been removed are dropped here, whichever thread had set it.
        it = pendingEvents_.erase(it);
      } else if (hook->second.thread == self) {
        due.push_back(*it);
        it = pendingEvents_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Events run in the order they were queued. A hook procedure may call back into the desktop,
  // whose methods take mutex_ themselves.
  for (const PendingEvent& event : due) event.proc(event.hook, event.event, event.window, event.idObject, 0, 1, 0);
  return false;
}

bool SimDesktop::CloseHandle(waitHandle handle) {
  MutexLock lock(mutex_);
  logCall("CloseHandle", handle);
  return waitObjects_.erase(handle) > 0;
}

std::uint32_t SimDesktop::timeBeginPeriod(std::uint32_t milliseconds) {
  MutexLock lock(mutex_);
  logCall("timeBeginPeriod", milliseconds);
  ++raisedTimerResolutions_;
  return TIMERR_NOERROR;
}

std::uint32_t SimDesktop::timeEndPeriod(std::uint32_t milliseconds) {
  MutexLock lock(mutex_);
  logCall("timeEndPeriod", milliseconds);
  --raisedTimerResolutions_;
  return TIMERR_NOERROR;
}

}  // namespace vistrel

namespace vistrel {

// Called with mutex_ held. Queues one entry for each hook whose inclusive range holds the event;
// the procedure runs later, when the hook's own thread calls PeekMessageW.
void SimDesktop::fireEvent(std::uint32_t event, windowHandle window, std::int32_t idObject) {
  for (const auto& [handle, hook] : eventHooks_) {
    if (event >= hook.eventMin && event <= hook.eventMax) {
      pendingEvents_.push_back(PendingEvent{handle, hook.proc, event, window, idObject});
    }
  }
  waitObjectsChanged_.signalAll();
}

void SimDesktop::setCaret(windowHandle window, rect screenRect) {
  MutexLock lock(mutex_);
  caretWindow_ = window;
  caret_ = screenRect;
  fireEvent(EVENT_OBJECT_LOCATIONCHANGE, window, OBJID_CARET);
}

void SimDesktop::setCustomCaret(windowHandle window, rect screenRect) {
  MutexLock lock(mutex_);
  // With no system caret window, GetGUIThreadInfo reports no caret, and the position can be had
  // only through accessibleLocation.
  caretWindow_ = 0;
  customCaretWindow_ = window;
  customCaret_ = screenRect;
  fireEvent(EVENT_OBJECT_LOCATIONCHANGE, window, OBJID_CARET);
}

void SimDesktop::setFocus(windowHandle window) {
  MutexLock lock(mutex_);
  focus_ = window;
  fireEvent(EVENT_OBJECT_FOCUS, window, 0);
}

bool SimDesktop::GetGUIThreadInfo(std::uint32_t, guiThreadInfo* info) {
  MutexLock lock(mutex_);
  info->HwndFocus = focus_;
  info->HwndActive = foreground_;
  info->HwndCaret = caretWindow_;
  info->RcCaret = rect{};
  if (auto it = windows_.find(caretWindow_); it != windows_.end()) {
    const rect& origin = it->second.bounds;
    // The caret is stored in screen coordinates but reported relative to its window: a left edge
    // of 110 in a window at 100 gives 10. ClientToScreen adds the same origin back.
    info->RcCaret = rect{caret_.Left - origin.Left, caret_.Top - origin.Top, caret_.Right - origin.Left,
                         caret_.Bottom - origin.Top};
  }
  return true;
}

bool SimDesktop::ClientToScreen(windowHandle window, point* position) {
  MutexLock lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end()) return false;
  position->X += it->second.bounds.Left;
  position->Y += it->second.bounds.Top;
  return true;
}

std::uintptr_t SimDesktop::SetWinEventHook(std::uint32_t eventMin, std::uint32_t eventMax, winEventProcFn proc,
                                           std::uint32_t flags) {
  MutexLock lock(mutex_);
  logCall("SetWinEventHook", hex(eventMin), hex(eventMax), hex(flags));
  std::uintptr_t handle = nextHook_++;
  // The calling thread is recorded because only its own waits and PeekMessageW calls see this
  // hook's events.
  eventHooks_[handle] = EventHook{eventMin, eventMax, proc, std::this_thread::get_id()};
  return handle;
}

bool SimDesktop::UnhookWinEvent(std::uintptr_t hook) {
  MutexLock lock(mutex_);
  logCall("UnhookWinEvent", hook);
  // Events already queued for the hook remain until the next PeekMessageW on any thread discards
  // them.
  return eventHooks_.erase(hook) > 0;
}

int SimDesktop::winEventHooks() {
  MutexLock lock(mutex_);
  return static_cast<int>(eventHooks_.size());
}

bool SimDesktop::accessibleLocation(windowHandle window, std::int32_t idObject, std::int32_t, rect* bounds) {
  MutexLock lock(mutex_);
  // Window 0 is refused separately, as it would otherwise match while customCaretWindow_ is 0.
  if (idObject != OBJID_CARET || window == 0 || window != customCaretWindow_) return false;
  *bounds = customCaret_;
  return true;
}

}  // namespace vistrel
