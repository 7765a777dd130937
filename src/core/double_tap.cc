#include "src/core/double_tap.h"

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

}  // namespace vistrel
