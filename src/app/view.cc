#include "src/app/view.h"

#include <future>
#include <utility>

#include "src/core/filters.h"
#include "src/core/tick_schedule.h"
#include "src/core/transform.h"

namespace vistrel {

View::View(Magnifier& magnifier, Desktop& desktop, Clock& clock, Shell& shell)
    : magnifier_(magnifier), desktop_(desktop), clock_(clock), shell_(shell), focus_(desktop) {}

View::~View() { stop(); }

bool View::start() {
  std::promise<bool> ready;
  std::future<bool> answer = ready.get_future();
  {
    MutexLock lock(mutex_);
    mode_ = Mode::kThread;
    stopping_ = false;
    thread_ = std::thread([this, ready = std::move(ready)]() mutable { run(ready); });
  }
  return answer.get();
}

void View::stop() {
  std::thread thread;
  {
    MutexLock lock(mutex_);
    if (mode_ != Mode::kThread) return;
    stopping_ = true;
    thread = std::move(thread_);
    if (timer_) timer_->wake();
  }
  if (thread.joinable()) thread.join();
  MutexLock lock(mutex_);
  mode_ = Mode::kClosed;
  idle_.signalAll();
}

bool View::magReady() {
  MutexLock lock(mutex_);
  return magReady_;
}

bool View::initializeOnThisThread() {
  MutexLock lock(mutex_);
  mode_ = Mode::kDirect;
  magReady_ = magnifier_.MagInitialize();
  return magReady_;
}

void View::setColorEffect(const magColorEffect& effect) { submit(Request{false, effect}); }
void View::showUnmagnified() { submit(Request{true, colorMatrixFor(kNormalFilter)}); }

void View::submit(const Request& request) {
  MutexLock lock(mutex_);
  if (!magReady_) return;
  switch (mode_) {
    case Mode::kDirect: apply(request); return;
    case Mode::kClosed: return;
    case Mode::kThread:
      requests_.push_back(request);
      if (timer_) timer_->wake();
      return;
  }
}

void View::apply(const Request& request) {
  if (request.reset) magnifier_.MagSetFullscreenTransform(1.0f, 0, 0);
  magnifier_.MagSetFullscreenColorEffect(request.effect);
}

void View::refresh() {
  {
    MutexLock lock(mutex_);
    if (mode_ == Mode::kThread) {
      refreshRequested_ = true;
      if (timer_) timer_->wake();
      return;
    }
    if (mode_ == Mode::kClosed) return;
  }
  tickOnCaller();
}

void View::tickOnCaller() {
  if (!source_) return;
  ViewInputs stage = source_();
  if (stage.opticalStage && magReady()) tick(stage);
}

void View::waitIdleForTesting() {
  MutexLock lock(mutex_);
  idle_.wait(mutex_, [this]() REQUIRES(mutex_) {
    return mode_ != Mode::kThread || (requests_.empty() && !refreshRequested_ && asleep_) || stopping_;
  });
}

void View::run(std::promise<bool>& ready) {
  bool magReady = magnifier_.MagInitialize();
  {
    TickTimer timer(clock_, &shell_);
    {
      MutexLock lock(mutex_);
      timer_ = &timer;
      magReady_ = magReady;
    }
    ready.set_value(magReady);
    loop(timer);
    focus_.stopEvents();
    MutexLock lock(mutex_);
    timer_ = nullptr;
  }
  // Last: the magnifier keeps whatever view it was given before.
  if (magReady) magnifier_.MagUninitialize();
}

void View::loop(TickTimer& timer) {
  using SteadyClock = std::chrono::steady_clock;
  SteadyClock::time_point nextTick = SteadyClock::now();
  for (;;) {
    std::deque<Request> batch;
    bool refresh, stopping, magReady;
    {
      MutexLock lock(mutex_);
      batch.swap(requests_);
      refresh = std::exchange(refreshRequested_, false);
      stopping = stopping_;
      magReady = magReady_;
      asleep_ = false;
    }
    for (const Request& request : batch) apply(request);
    if (stopping) return;

    ViewInputs stage = source_ ? source_() : ViewInputs{};
    bool ticking = magReady && stage.opticalStage;
    // The caret and focus events are wanted only while they can move the
    // view; they are delivered while the thread waits.
    bool following = ticking && stage.followCaret;
    if (following) {
      focus_.startEvents();
    } else {
      focus_.stopEvents();
    }
    timer.setPumpMessages(following);
    SteadyClock::time_point passStart = SteadyClock::now();
    if (ticking && (refresh || passStart >= nextTick)) {
      tick(stage);
      // A refresh (a new stage, a zoom) starts the grid again from now;
      // otherwise due times advance by exactly a period, however late this
      // pass woke: what a pass costs and how late it wakes never stretch
      // the period, and a pass never comes early.
      nextTick = refresh ? passStart + kViewTickPeriod : nextDueTime(nextTick, passStart, kViewTickPeriod);
    }
    timer.setTicking(ticking);
    {
      MutexLock lock(mutex_);
      bool pending = !requests_.empty() || refreshRequested_ || stopping_;
      asleep_ = !pending;
      if (asleep_) idle_.signalAll();
      if (pending) continue;
    }
    if (ticking) {
      auto left = std::chrono::duration_cast<std::chrono::microseconds>(nextTick - SteadyClock::now());
      if (left.count() > 0) timer.sleepFor(left);
    } else {
      timer.sleepUntilWoken();
    }
  }
}

void View::tick(const ViewInputs& stage) {
  point cursor;
  desktop_.GetCursorPos(&cursor);
  std::optional<MagTransform> mouseView =
      computeTransform(stage.target, stage.monitor, stage.zoom, stage.fitMode, cursor);
  if (!mouseView) return;  // a window or monitor under 10 pixels
  bool newStage = stage.stage != followedStage_;
  if (newStage) {
    follower_.reset();
    followedStage_ = stage.stage;
  }
  std::optional<rect> focus;
  if (stage.followCaret) {
    // Reading the caret costs more than the rest of the tick: it is read
    // when its events say it moved, and now and then in case one was missed.
    bool moved = focus_.takeMoved();
    if (newStage || moved || ++ticksSinceFocusRead_ >= kFocusReadEvery) {
      focusArea_ = focus_.readFocusArea();
      ticksSinceFocusRead_ = 0;
    }
    focus = focusArea_;
  }
  MagTransform view = follower_.choose(*mouseView, cursor, focus, stage.monitor, stage.followCaret);
  magnifier_.MagSetFullscreenTransform(view.factor, view.x, view.y);
}

}  // namespace vistrel
