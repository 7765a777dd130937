/*
 * Runs a background thread that, once per period, pans the magnifier while an optical stage is on
 * and, if the setting allows, watches for a double tap of Control. Each pass works from a fresh
 * copy of the shared state, so setting changes take effect without a restart. The detector belongs
 * to the thread and starts empty with it.
 */
#include "windows/stage/watcher.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "windows/platform/platform.h"
#include "windows/platform/thread_annotations.h"
#include "windows/platform/win_constants.h"
#include "windows/stage/stage_state.h"
#include "windows/stage/toggle.h"
#include "windows/stage/transform.h"

namespace vistrel {

bool DoubleTapDetector::poll(bool controlDown, const std::function<WatcherClock::time_point()>& now) {
  bool doubleTap = false;
  // Counts only the change from up to down, so holding Control is one tap.
  if (controlDown && !wasDown_) {
    WatcherClock::time_point pressed = now();
    if (lastTap_ && pressed - *lastTap_ < kDoubleTapWindow) {
      doubleTap = true;
      // Forgetting the pair stops a third quick press from toggling again: of presses A, B and C
      // in quick succession, B reports a double tap and C starts a new pair.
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
    // Released before the calls below, since applyMagnificationTick must be entered without this
    // mutex.
    std::lock_guard lock(g_stage.mutex);
    fitMode = g_stage.fitMode;
    doubleTapOn = g_stage.config.DoubleTapCtrl;
    magActive = g_stage.magActive;
  }
  if (magActive) applyMagnificationTick();
  if (!doubleTapOn) return;
  // The top bit means the key is down now; the low bit is ignored, so 0x8000 counts as down and
  // 0x0001 does not.
  bool controlDown = (static_cast<std::uint16_t>(platform().GetAsyncKeyState(VK_CONTROL)) & 0x8000) != 0;
  if (detector.poll(controlDown, now)) toggleStage(fitMode);
}

namespace {

struct WatcherThread {
  std::mutex mutex;
  std::condition_variable wake;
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
  std::lock_guard lock(w.mutex);
  if (w.thread.joinable()) return;
  w.stopping = false;
  w.thread = std::thread([&w] {
    DoubleTapDetector detector;
    auto now = [] { return WatcherClock::now(); };
    for (;;) {
      {
        // The sleep after each pass, cut short only by a stop.
        std::unique_lock sleep(w.mutex);
        // The predicate is tested under the mutex before sleeping, so a stop requested during a
        // pass is not missed.
        if (w.wake.wait_for(sleep, kWatcherPeriod, [&w]() REQUIRES(w.mutex) { return w.stopping; })) return;
      }
      runWatcherPass(detector, now);
    }
  });
}

void stopDoubleTapCtrlWatcher() {
  WatcherThread& w = watcherThread();
  std::thread thread;
  {
    std::lock_guard lock(w.mutex);
    w.stopping = true;
    // Moved out so the join happens with the mutex released; the watcher needs that mutex to wake
    // and see the flag, and joining while holding it would deadlock. A repeated stop finds an
    // empty thread and does nothing.
    thread = std::move(w.thread);
  }
  w.wake.notify_all();
  if (thread.joinable()) thread.join();
}

}  // namespace vistrel
