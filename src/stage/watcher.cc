#include "src/stage/watcher.h"

#include <string>
#include <thread>

#include "src/base/thread_annotations.h"
#include "src/platform/platform.h"
#include "src/platform/tick_timer.h"
#include "src/platform/win_constants.h"
#include "src/stage/stage_state.h"
#include "src/stage/toggle.h"

namespace vistrel {

bool DoubleTapDetector::poll(bool controlDown, const std::function<WatcherClock::time_point()>& now) {
  bool doubleTap = false;
  if (controlDown && !wasDown_) {
    WatcherClock::time_point pressed = now();
    if (lastTap_ && pressed - *lastTap_ < kDoubleTapWindow) {
      doubleTap = true;
      lastTap_.reset();
    } else {
      lastTap_ = pressed;
    }
  }
  wasDown_ = controlDown;
  return doubleTap;
}

void runWatcherPass(DoubleTapDetector& detector, const std::function<WatcherClock::time_point()>& now) {
  std::string fitMode;
  bool doubleTapOn;
  {
    MutexLock lock(g_stage.mutex);
    fitMode = g_stage.fitMode;
    doubleTapOn = g_stage.config.DoubleTapCtrl;
  }
  if (!doubleTapOn) return;
  bool controlDown = (static_cast<std::uint16_t>(platform().GetAsyncKeyState(VK_CONTROL)) & 0x8000) != 0;
  if (detector.poll(controlDown, now)) toggleStage(fitMode);
}

namespace {

bool doubleTapSwitchOn() EXCLUDES(g_stage.mutex) {
  MutexLock lock(g_stage.mutex);
  return g_stage.config.DoubleTapCtrl;
}

// The watcher thread exists only while the switch is on: under Wine every
// thread costs about a megabyte, and the switch is off by default.
struct WatcherThread {
  Mutex mutex;
  bool enabled GUARDED_BY(mutex) = false;        // between start and stop
  bool running GUARDED_BY(mutex) = false;        // a thread is in watch()
  unsigned changes GUARDED_BY(mutex) = 0;        // switch changes notified so far
  TickTimer* timer GUARDED_BY(mutex) = nullptr;  // the running thread's
  std::thread thread GUARDED_BY(mutex);          // the latest one started
};

WatcherThread& watcherThread() {
  static WatcherThread instance;
  return instance;
}

void watch(WatcherThread& w) {
  TickTimer timer;
  unsigned seen;
  {
    MutexLock lock(w.mutex);
    w.timer = &timer;
    seen = w.changes;
  }
  DoubleTapDetector detector;
  auto now = [] { return WatcherClock::now(); };
  timer.setTicking(true);
  for (;;) {
    bool enabled;
    {
      MutexLock lock(w.mutex);
      enabled = w.enabled;
    }
    if (enabled && doubleTapSwitchOn()) {
      // The wait after each pass: passes are at least a period apart.
      timer.sleepFor(kWatcherPeriod);
      runWatcherPass(detector, now);
      continue;
    }
    MutexLock lock(w.mutex);
    if (w.enabled && w.changes != seen) {
      seen = w.changes;  // switched on again since it was read: look again
      continue;
    }
    w.running = false;
    w.timer = nullptr;
    break;
  }
  timer.setTicking(false);
}

// Starts a thread unless one runs; returns the finished one it replaces, for
// the caller to join once the lock is released.
std::thread startLocked(WatcherThread& w) REQUIRES(w.mutex) {
  if (w.running) return {};
  std::thread finished = std::move(w.thread);
  w.running = true;
  w.thread = std::thread([&w] { watch(w); });
  return finished;
}

}  // namespace

void startDoubleTapCtrlWatcher() {
  {
    WatcherThread& w = watcherThread();
    MutexLock lock(w.mutex);
    w.enabled = true;
  }
  // From here on the watcher follows the switch; it follows it from the start.
  notifyDoubleTapSwitchChanged();
}

void notifyDoubleTapSwitchChanged() {
  bool on = doubleTapSwitchOn();
  WatcherThread& w = watcherThread();
  std::thread finished;
  {
    MutexLock lock(w.mutex);
    ++w.changes;
    if (!w.enabled) return;
    if (w.timer) w.timer->wake();
    if (on) finished = startLocked(w);
  }
  if (finished.joinable()) finished.join();
}

void stopDoubleTapCtrlWatcher() {
  WatcherThread& w = watcherThread();
  std::thread thread;
  {
    MutexLock lock(w.mutex);
    w.enabled = false;
    thread = std::move(w.thread);
    if (w.timer) w.timer->wake();
  }
  if (thread.joinable()) thread.join();
}

bool doubleTapWatcherRunning() {
  WatcherThread& w = watcherThread();
  MutexLock lock(w.mutex);
  return w.running;
}

}  // namespace vistrel
