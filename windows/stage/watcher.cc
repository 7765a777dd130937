#include "windows/stage/watcher.h"

#include <mutex>
#include <string>
#include <thread>

#include "windows/platform/platform.h"
#include "windows/platform/win_constants.h"
#include "windows/stage/stage_state.h"
#include "windows/stage/toggle.h"
#include "windows/stage/transform.h"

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
    std::lock_guard lock(g_stage.mutex);
    fitMode = g_stage.fitMode;
    doubleTapOn = g_stage.config.DoubleTapCtrl;
    magActive = g_stage.magActive;
  }
  if (magActive) applyMagnificationTick();
  if (!doubleTapOn) return;
  bool controlDown = (static_cast<std::uint16_t>(platform().GetAsyncKeyState(VK_CONTROL)) & 0x8000) != 0;
  if (detector.poll(controlDown, now)) toggleStage(fitMode);
}

void startDoubleTapCtrlWatcher() {
  std::thread([] {
    DoubleTapDetector detector;
    auto now = [] { return WatcherClock::now(); };
    for (;;) {
      std::this_thread::sleep_for(kWatcherPeriod);
      runWatcherPass(detector, now);
    }
  }).detach();
}

}  // namespace vistrel
