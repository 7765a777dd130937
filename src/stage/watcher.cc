#include "src/stage/watcher.h"

#include <string>
#include <thread>

#include "src/base/thread_annotations.h"
#include "src/platform/platform.h"
#include "src/platform/win_constants.h"
#include "src/stage/stage_state.h"
#include "src/stage/toggle.h"
#include "src/stage/transform.h"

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
  bool magActive;
  {
    MutexLock lock(g_stage.mutex);
    fitMode = g_stage.fitMode;
    doubleTapOn = g_stage.config.DoubleTapCtrl;
    magActive = g_stage.magActive;
  }
  if (magActive) applyMagnificationTick();
  if (!doubleTapOn) return;
  bool controlDown = (static_cast<std::uint16_t>(platform().GetAsyncKeyState(VK_CONTROL)) & 0x8000) != 0;
  if (detector.poll(controlDown, now)) toggleStage(fitMode);
}

namespace {

struct WatcherThread {
  Mutex mutex;
  CondVar wake;
  bool stopping GUARDED_BY(mutex) = false;
  std::thread thread GUARDED_BY(mutex);
};

WatcherThread& watcherThread() {
  static WatcherThread instance;
  return instance;
}

}  // namespace

void startDoubleTapCtrlWatcher() {
  WatcherThread& w = watcherThread();
  MutexLock lock(w.mutex);
  if (w.thread.joinable()) return;
  w.stopping = false;
  w.thread = std::thread([&w] {
    DoubleTapDetector detector;
    auto now = [] { return WatcherClock::now(); };
    for (;;) {
      {
        // The sleep after each pass, cut short only by a stop.
        MutexLock sleep(w.mutex);
        if (w.wake.waitFor(w.mutex, kWatcherPeriod, [&w]() REQUIRES(w.mutex) { return w.stopping; })) return;
      }
      runWatcherPass(detector, now);
    }
  });
}

void stopDoubleTapCtrlWatcher() {
  WatcherThread& w = watcherThread();
  std::thread thread;
  {
    MutexLock lock(w.mutex);
    w.stopping = true;
    thread = std::move(w.thread);
  }
  w.wake.signalAll();
  if (thread.joinable()) thread.join();
}

}  // namespace vistrel
