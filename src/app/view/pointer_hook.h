// The mouse as an optical stage wants it: a low-level mouse hook on a thread
// of its own that does nothing but answer it.
//
// Every mouse event in the session waits for a low-level hook's procedure,
// and Windows silently removes a hook that takes longer than
// LowLevelHooksTimeout (LowLevelMouseProc, "Remarks"). So the hook lives on
// a thread that only retrieves messages, and its procedure only hands the
// event to the listener, which notes it and returns: it never waits for
// another program, a file or a lock held across either.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <thread>

#include "src/base/mutex.h"
#include "src/os/clock.h"
#include "src/os/desktop.h"
#include "src/os/scoped.h"
#include "src/os/shell.h"
#include "src/os/tick_timer.h"

namespace vistrel {

class PointerHook {
 public:
  // Called on the hook's thread for each event, and answered at once.
  struct Listener {
    // Where the pointer is going: the cursor itself moves only after every
    // hook answered, so GetCursorPos may not show it yet.
    std::function<void(point to)> moved;
    // A wheel turn (a signed delta, 120 a notch); returns true to eat it.
    std::function<bool(std::int32_t delta)> wheel;
  };

  PointerHook(Desktop& desktop, Clock& clock, Shell& shell) : desktop_(desktop), clock_(clock), shell_(shell) {}
  ~PointerHook() { stop(); }
  PointerHook(const PointerHook&) = delete;
  PointerHook& operator=(const PointerHook&) = delete;

  // Starts the thread and waits for it to set the hook; returns whether it
  // did. One hook a process: a later start replaces the listener.
  bool start(Listener listener) EXCLUDES(mutex_);
  // Removes the hook and ends its thread. Idempotent.
  void stop() EXCLUDES(mutex_);
  bool running() EXCLUDES(mutex_);

 private:
  static std::intptr_t procedure(std::int32_t code, std::uintptr_t wParam, std::intptr_t lParam);
  void run(std::promise<bool>& installed) EXCLUDES(mutex_);

  // The procedure has no argument of its own to find the hook by.
  static std::atomic<PointerHook*> active_;

  Desktop& desktop_;
  Clock& clock_;
  Shell& shell_;
  Listener listener_;  // set before the thread starts, read only on it

  Mutex mutex_;
  bool stopping_ GUARDED_BY(mutex_) = false;
  TickTimer* timer_ GUARDED_BY(mutex_) = nullptr;
  std::thread thread_ GUARDED_BY(mutex_);
};

}  // namespace vistrel
