#include "src/app/stage/watcher.h"

#include "src/base/win_constants.h"

namespace vistrel {

void Watcher::runPass(DoubleTapDetector& detector, const std::function<WatcherClock::time_point()>& now) {
  if (!switchOn_()) return;
  bool controlDown = (static_cast<std::uint16_t>(desktop_.GetAsyncKeyState(VK_CONTROL)) & 0x8000) != 0;
  if (detector.poll(controlDown, now)) toggle_();
}

void Watcher::watch() {
  TickTimer timer(clock_);
  unsigned seen;
  {
    MutexLock lock(mutex_);
    timer_ = &timer;
    seen = changes_;
  }
  DoubleTapDetector detector;
  auto now = [] { return WatcherClock::now(); };
  timer.setTicking(true);
  for (;;) {
    bool enabled;
    {
      MutexLock lock(mutex_);
      enabled = enabled_;
    }
    if (enabled && switchOn_()) {
      // The wait after each pass: passes are at least a period apart.
      timer.sleepFor(kWatcherPeriod);
      runPass(detector, now);
      continue;
    }
    MutexLock lock(mutex_);
    if (enabled_ && changes_ != seen) {
      seen = changes_;  // switched on again since it was read: look again
      continue;
    }
    running_ = false;
    timer_ = nullptr;
    break;
  }
  timer.setTicking(false);
}

std::thread Watcher::startLocked() {
  if (running_) return {};
  std::thread finished = std::move(thread_);
  running_ = true;
  thread_ = std::thread([this] { watch(); });
  return finished;
}

void Watcher::start() {
  {
    MutexLock lock(mutex_);
    enabled_ = true;
  }
  // From here on the watcher follows the switch; it follows it from the start.
  switchChanged();
}

void Watcher::switchChanged() {
  bool on = switchOn_();
  std::thread finished;
  {
    MutexLock lock(mutex_);
    ++changes_;
    if (!enabled_) return;
    if (timer_) timer_->wake();
    if (on) finished = startLocked();
  }
  if (finished.joinable()) finished.join();
}

void Watcher::stop() {
  std::thread thread;
  {
    MutexLock lock(mutex_);
    enabled_ = false;
    thread = std::move(thread_);
    if (timer_) timer_->wake();
  }
  if (thread.joinable()) thread.join();
}

bool Watcher::running() {
  MutexLock lock(mutex_);
  return running_;
}

}  // namespace vistrel
