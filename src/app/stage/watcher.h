// The double-tap watcher: with the double-tap switch on, a thread polls
// Control every 18 ms and toggles the stage when it is tapped twice within
// 350 ms with nothing else pressed (src/core/double_tap.h). With the switch
// off there is no such thread: under Wine every thread costs about a
// megabyte, and the switch is off by default. It is not the view's clock (view.h): a toggle it starts may
// move a window, and that never delays the view.
#pragma once

#include <functional>
#include <thread>

#include "src/base/mutex.h"
#include "src/core/double_tap.h"
#include "src/os/clock.h"
#include "src/os/desktop.h"
#include "src/os/tick_timer.h"

namespace vistrel {

class Watcher {
 public:
  // switchOn reads the double-tap switch; toggle is what a double tap does.
  // Both are called on the watcher's thread with no lock of its own held.
  Watcher(Desktop& desktop, Clock& clock, std::function<bool()> switchOn, std::function<void()> toggle)
      : desktop_(desktop), clock_(clock), switchOn_(std::move(switchOn)), toggle_(std::move(toggle)) {}
  ~Watcher() { stop(); }
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

  // One pass after the watcher's sleep: with the switch on, polls Control
  // and toggles the stage on a double tap. The clock is a parameter so
  // tests can drive it.
  void runPass(DoubleTapDetector& detector, const std::function<WatcherClock::time_point()>& now);

  // Start-up: from now on the watcher runs while the switch is on. Starts
  // its thread if the switch is on and returns at once.
  void start() EXCLUDES(mutex_);
  // Any thread, after the switch changed: the watcher starts polling at
  // once, or stops and its thread ends.
  void switchChanged() EXCLUDES(mutex_);
  // Stops the watcher and waits for its thread, and so for its pass in
  // progress, to end. Shutdown calls it so no toggle can follow the
  // magnifier's reset.
  void stop() EXCLUDES(mutex_);
  // Whether a watcher thread is alive.
  bool running() EXCLUDES(mutex_);

 private:
  void watch() EXCLUDES(mutex_);
  // Starts a thread unless one runs; returns the finished one it replaces,
  // for the caller to join once the lock is released.
  std::thread startLocked() REQUIRES(mutex_);

  Desktop& desktop_;
  Clock& clock_;
  const std::function<bool()> switchOn_;
  const std::function<void()> toggle_;
  Mutex mutex_;
  bool enabled_ GUARDED_BY(mutex_) = false;        // between start and stop
  bool running_ GUARDED_BY(mutex_) = false;        // a thread is in watch()
  unsigned changes_ GUARDED_BY(mutex_) = 0;        // switch changes notified so far
  TickTimer* timer_ GUARDED_BY(mutex_) = nullptr;  // the running thread's
  std::thread thread_ GUARDED_BY(mutex_);          // the latest one started
};

}  // namespace vistrel
