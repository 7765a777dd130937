#include "src/core/double_tap.h"

namespace vistrel {

void DoubleTapDetector::forget() {
  firstTap_.reset();
  pressClean_ = false;
  secondPress_ = false;
}

bool DoubleTapDetector::poll(bool controlDown, bool otherDown, const std::function<WatcherClock::time_point()>& now) {
  bool doubleTap = false;
  if (controlDown && !controlWasDown_) {
    pressed_ = now();
    secondPress_ = firstTap_ && pressed_ - *firstTap_ < kDoubleTapWindow && !otherDown;
    if (!secondPress_) firstTap_.reset();
    pressClean_ = !otherDown;
  } else if (controlDown) {
    if (otherDown) forget();  // a shortcut, or a click with Control held
  } else if (controlWasDown_) {
    bool quick = now() - pressed_ < kDoubleTapWindow;
    bool tap = pressClean_ && !otherDown && quick;
    if (tap && secondPress_) {
      doubleTap = true;
      forget();
    } else if (tap) {
      firstTap_ = pressed_;
    } else {
      forget();
    }
  } else if (firstTap_ && (otherDown || now() - *firstTap_ >= kDoubleTapWindow)) {
    forget();  // typed between the taps, or no second press in time
  }
  controlWasDown_ = controlDown;
  return doubleTap;
}

}  // namespace vistrel
