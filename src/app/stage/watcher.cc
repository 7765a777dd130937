#include "src/app/stage/watcher.h"

#include "src/base/win_constants.h"

namespace vistrel {

namespace {

constexpr std::uint16_t kDownNow = 0x8000;
constexpr std::uint16_t kPressedSinceLastRead = 0x0001;

std::uint16_t keyState(Desktop& desktop, std::int32_t key) {
  return static_cast<std::uint16_t>(desktop.GetAsyncKeyState(key));
}

// Whether any key or mouse button but Control is down, or, unless `fresh`,
// was pressed since the last read. "GetAsyncKeyState": the high bit is the
// key down now; the low bit a press since the session's last read of that
// key, which another program's read may take first, so it only ever adds
// to what the high bit shows. A fresh read (the first of a sequence) counts
// the high bit alone: the low bits then carry presses from long before.
// Mouse buttons are virtual keys 1-6 and read as physical buttons. With an
// elevated program in front every read is 0 ("UIPI"), so no tap is seen.
bool anotherKeyPressed(Desktop& desktop, bool fresh) {
  bool pressed = false;
  const std::uint16_t counted = fresh ? kDownNow : kDownNow | kPressedSinceLastRead;
  for (std::int32_t key = 0x01; key <= 0xFE; ++key) {
    if (key == VK_CONTROL || key == VK_LCONTROL || key == VK_RCONTROL) continue;
    // Every key is read, even after one was found, so that no stale low
    // bit is left for the next read.
    if (keyState(desktop, key) & counted) pressed = true;
  }
  return pressed;
}

}  // namespace

void Watcher::runPass(DoubleTapDetector& detector, const std::function<WatcherClock::time_point()>& now) {
  if (!switchOn_()) return;
  bool controlDown = (keyState(desktop_, VK_CONTROL) & kDownNow) != 0;
  // Other keys are read only while Control is down or a tap waits for its
  // pair: an idle pass reads one key.
  bool watching = detector.watchingOtherKeys();
  bool otherDown = (watching || controlDown) && anotherKeyPressed(desktop_, !watching);
  if (detector.poll(controlDown, otherDown, now)) toggle_();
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
