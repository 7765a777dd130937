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

struct WatcherThread {
  Mutex mutex;
  bool stopping GUARDED_BY(mutex) = false;
  TickTimer* timer GUARDED_BY(mutex) = nullptr;  // the running thread's
  std::thread thread GUARDED_BY(mutex);
};

WatcherThread& watcherThread() {
  static WatcherThread instance;
  return instance;
}

void watch(WatcherThread& w) {
  TickTimer timer;
  {
    MutexLock lock(w.mutex);
    if (w.stopping) return;
    w.timer = &timer;
  }
  DoubleTapDetector detector;
  auto now = [] { return WatcherClock::now(); };
  for (;;) {
    {
      MutexLock lock(w.mutex);
      if (w.stopping) {
        w.timer = nullptr;
        break;
      }
    }
    bool on = doubleTapSwitchOn();
    timer.setTicking(on);
    if (on) {
      // The wait after each pass: passes are at least a period apart.
      timer.sleepFor(kWatcherPeriod);
      runWatcherPass(detector, now);
    } else {
      detector = DoubleTapDetector();  // a tap before the switch went off is no half of a pair
      timer.sleepUntilWoken();
    }
  }
  timer.setTicking(false);
}

}  // namespace

void startDoubleTapCtrlWatcher() {
  WatcherThread& w = watcherThread();
  MutexLock lock(w.mutex);
  if (w.thread.joinable()) return;
  w.stopping = false;
  w.thread = std::thread([&w] { watch(w); });
}

void notifyDoubleTapSwitchChanged() {
  WatcherThread& w = watcherThread();
  MutexLock lock(w.mutex);
  if (w.timer) w.timer->wake();
}

void stopDoubleTapCtrlWatcher() {
  WatcherThread& w = watcherThread();
  std::thread thread;
  {
    MutexLock lock(w.mutex);
    w.stopping = true;
    thread = std::move(w.thread);
    if (w.timer) w.timer->wake();
  }
  if (thread.joinable()) thread.join();
}

}  // namespace vistrel
