#include "src/app/view.h"

#include <future>
#include <utility>

#include "src/base/win_constants.h"
#include "src/core/filters.h"
#include "src/core/tick_schedule.h"
#include "src/core/transform.h"
#include "src/core/zoom_animation.h"

namespace vistrel {

View::View(Magnifier& magnifier, Desktop& desktop, Clock& clock, Shell& shell)
    : magnifier_(magnifier),
      desktop_(desktop),
      clock_(clock),
      shell_(shell),
      focus_(desktop),
      pointer_(desktop, clock, shell) {}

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
void View::showUnmagnified() { submit(Request{true, colorMatrixFor(Filter::kNormal)}); }

void View::submit(const Request& request) {
  MutexLock lock(mutex_);
  submitLocked(request);
}

void View::reapplyColorEffect() {
  MutexLock lock(mutex_);
  if (currentEffect_) submitLocked(Request{false, *currentEffect_});
}

void View::displaysChanged() {
  {
    MutexLock lock(mutex_);
    if (mode_ == Mode::kClosed) return;
    displaysChanged_ = true;
    if (mode_ == Mode::kThread) {
      refreshRequested_ = true;
      if (timer_) timer_->wake();
      return;
    }
  }
  tickOnCaller();
}

void View::submitLocked(const Request& request) {
  if (!magReady_) return;
  currentEffect_ = request.effect;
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

void View::pointerMoved(point to) {
  MutexLock lock(mutex_);
  // One wake is enough however many moves come before the thread runs.
  bool woken = pointerMovedTo_.has_value();
  pointerMovedTo_ = to;
  if (!woken && timer_) timer_->wake();
}

void View::followPointer(bool on) {
  if (on == followingPointer_) return;
  followingPointer_ = on;
  if (on) {
    pointer_.start(PointerHook::Listener{[this](point to) { pointerMoved(to); }, wheel_});
  } else {
    pointer_.stop();
  }
}

void View::pan(int dx, int dy) {
  {
    MutexLock lock(mutex_);
    if (mode_ == Mode::kClosed) return;
    if (mode_ == Mode::kThread) {
      panX_ += dx;
      panY_ += dy;
      if (timer_) timer_->wake();
      return;
    }
  }
  if (!source_) return;
  ViewInputs stage = source_();
  if (stage.opticalStage && magReady()) panBy(stage, dx, dy);
}

void View::panBy(const ViewInputs& stage, int dx, int dy) {
  if (!lastPushed_ || stage.stage != followedStage_) return;  // nothing of this stage on screen yet
  MagTransform view = panTransform(held_ ? held_->view : *lastPushed_, stage.monitor, dx, dy);
  point cursor;
  desktop_.GetCursorPos(&cursor);
  held_ = HeldView{view, cursor, stage.followCaret ? focusArea_ : std::nullopt};
  magnifier_.MagSetFullscreenTransform(view.factor, view.x, view.y);
  lastPushed_ = view;
}

bool View::refreshAndConfirm(std::chrono::milliseconds limit) {
  {
    MutexLock lock(mutex_);
    if (mode_ == Mode::kThread) {
      refreshRequested_ = true;
      confirmWanted_ = true;
      confirmed_.reset();
      if (timer_) timer_->wake();
      bool answered = idle_.waitFor(mutex_, limit, [this]() REQUIRES(mutex_) { return confirmed_.has_value(); });
      return !answered || *confirmed_;
    }
    if (mode_ == Mode::kClosed) return true;
  }
  // With no view thread (tests, benchmarks) commands run on other threads,
  // from which the magnifier takes nothing: the push is made, not checked.
  tickOnCaller();
  return magReady();
}

void View::tickOnCaller() {
  if (!source_) return;
  ViewInputs stage = source_();
  {
    MutexLock lock(mutex_);
    if (!stage.opticalStage || !magReady_) return;
    if (std::exchange(displaysChanged_, false)) followed_.displaysChanged = true;
  }
  tick(stage);
}

void View::waitIdleForTesting() {
  MutexLock lock(mutex_);
  idle_.wait(mutex_, [this]() REQUIRES(mutex_) {
    return mode_ != Mode::kThread || (requests_.empty() && !refreshRequested_ && asleep_) || stopping_;
  });
}

bool View::waitIdleFor(std::chrono::milliseconds limit) {
  MutexLock lock(mutex_);
  return idle_.waitFor(mutex_, limit, [this]() REQUIRES(mutex_) {
    return mode_ != Mode::kThread || (requests_.empty() && !refreshRequested_ && asleep_) || stopping_;
  });
}

void View::run(std::promise<bool>& ready) {
  glides_ = true;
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
    followPointer(false);
    MutexLock lock(mutex_);
    timer_ = nullptr;
  }
  // Last: the magnifier keeps whatever view it was given before.
  if (magReady) magnifier_.MagUninitialize();
}

void View::loop(TickTimer& timer) {
  using SteadyClock = std::chrono::steady_clock;
  ViewPacer pacer(kViewTickPeriod, refreshPeriodOf(std::nullopt));
  bool wasTicking = false;
  std::optional<point> pointerTo;  // where the hook last saw the pointer go, not yet pushed
  for (;;) {
    std::deque<Request> batch;
    bool refresh, stopping, magReady;
    std::optional<point> movedTo;
    int panX, panY;
    {
      MutexLock lock(mutex_);
      batch.swap(requests_);
      refresh = std::exchange(refreshRequested_, false);
      if (std::exchange(displaysChanged_, false)) followed_.displaysChanged = true;
      movedTo = std::exchange(pointerMovedTo_, std::nullopt);
      panX = std::exchange(panX_, 0);
      panY = std::exchange(panY_, 0);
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
    if (ticking && !wasTicking) pacer.setRefreshPeriod(displayRefreshPeriod());
    followPointer(ticking);
    SteadyClock::time_point passStart = SteadyClock::now();
    // A new stage or a zoom starts the grid again from now; otherwise due
    // times advance by exactly a period however late a pass woke, so what a
    // pass costs and how late it wakes never stretch the period.
    if (ticking && (refresh || !wasTicking)) pacer.restart(passStart);
    wasTicking = ticking;
    if (ticking && movedTo) {
      pacer.pointerMoved(passStart);
      pointerTo = movedTo;
    }
    if (ticking && (panX || panY)) panBy(stage, panX, panY);
    if (ticking && pacer.takeDue(passStart)) {
      lastPushAccepted_ = true;
      pacer.pushed(passStart, tick(stage, pointerTo));
      pointerTo.reset();  // later ticks read the cursor, which has moved by then
    }
    if (refresh) {
      MutexLock lock(mutex_);
      if (std::exchange(confirmWanted_, false)) {
        confirmed_ = magReady && lastPushAccepted_;
        idle_.signalAll();
      }
    }
    timer.setTicking(ticking);
    {
      MutexLock lock(mutex_);
      bool pending = !requests_.empty() || refreshRequested_ || stopping_ || (ticking && pointerMovedTo_);
      asleep_ = !pending;
      if (asleep_) idle_.signalAll();
      if (pending) continue;
    }
    if (ticking) {
      auto left = std::chrono::duration_cast<std::chrono::microseconds>(pacer.wakeAt() - SteadyClock::now());
      if (left.count() > 0) timer.sleepFor(left);
    } else {
      timer.sleepUntilWoken();
    }
  }
}

std::chrono::microseconds View::displayRefreshPeriod() {
  unsignedRatio rate;
  if (!desktop_.DwmGetCompositionTimingInfo(&rate)) return refreshPeriodOf(std::nullopt);
  return refreshPeriodOf(std::make_pair(rate.UiNumerator, rate.UiDenominator));
}

MagTransform View::glide(const ViewInputs& stage, bool newStage, const MagTransform& target) {
  bool zoomChanged = newStage || stage.zoom != glideZoom_;
  glideZoom_ = stage.zoom;
  if (!glides_ || !stage.smoothZoom || (!zoomChanged && !glide_)) {
    if (!stage.smoothZoom) glide_.reset();
    return target;
  }
  auto now = std::chrono::steady_clock::now();
  // A new stage glides from the unmagnified screen, a zoom from the view on
  // screen (mid-glide, the frame shown last).
  if (zoomChanged) glide_.emplace(newStage || !lastPushed_ ? MagTransform{} : *lastPushed_, now);
  if (!glide_) return target;
  auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - glide_->second);
  MagTransform frame = glideFrame(glide_->first, target, elapsed);
  if (elapsed >= kZoomGlide) glide_.reset();
  return frame;
}

bool View::followWindow(const ViewInputs& stage, rect* target, rect* monitor) {
  *target = stage.target;
  *monitor = stage.monitor;
  if (!present(stage.window)) return true;
  if (followed_.stage != stage.stage) followed_ = FollowedWindow{stage.stage, {}, stage.target, stage.monitor, false};
  if (followed_.lost) return false;
  rect outer;
  bool there = desktop_.GetWindowRect(stage.window, &outer) &&
               (static_cast<std::uint32_t>(desktop_.GetWindowLongW(stage.window, GWL_STYLE)) & WS_MINIMIZE) == 0;
  if (!there) {
    loseWindow(stage);
    return false;
  }
  if (!(outer == followed_.outer) || followed_.displaysChanged) {
    // After a display change a window on no monitor (its monitor unplugged
    // and the window not yet moved) cannot be shown: the stage ends.
    monitorHandle on = desktop_.MonitorFromWindow(
        stage.window, followed_.displaysChanged ? MONITOR_DEFAULTTONULL : MONITOR_DEFAULTTONEAREST);
    followed_.displaysChanged = false;
    if (!present(on)) {
      loseWindow(stage);
      return false;
    }
    followed_.outer = outer;
    if (!desktop_.DwmGetWindowAttribute(stage.window, DWMWA_EXTENDED_FRAME_BOUNDS, &followed_.visible))
      followed_.visible = outer;
    monitorInfo info;
    info.CbSize = sizeof info;
    if (desktop_.GetMonitorInfoW(on, &info)) followed_.monitor = info.RcMonitor;
  }
  *target = followed_.visible;
  *monitor = followed_.monitor;
  return true;
}

void View::loseWindow(const ViewInputs& stage) {
  followed_.lost = true;
  if (targetLost_) targetLost_(stage.stage);
}

bool View::tick(const ViewInputs& stage, std::optional<point> pointer) {
  // The window may have moved, changed size or gone since the stage began.
  rect target, monitor;
  if (!followWindow(stage, &target, &monitor)) return false;
  point cursor;
  if (pointer) {
    cursor = *pointer;
  } else {
    desktop_.GetCursorPos(&cursor);
  }
  std::optional<MagTransform> mouseView =
      computeTransform(target, monitor, stage.zoom, stage.fitMode.value(), cursor, stage.keepPointerInView);
  if (!mouseView) return false;  // a window or monitor under 10 pixels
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
  MagTransform view = glide(stage, newStage, follower_.choose(*mouseView, cursor, focus, monitor, stage.followCaret));
  // A panned view stays until the pointer or the caret moves, or the stage
  // or its zoom changes.
  if (held_ && !newStage && !glide_ && held_->cursor == cursor && held_->focus == focus) {
    view = held_->view;
  } else {
    held_.reset();
  }
  // Pushed even when unchanged: a view something else reset (the secure
  // desktop, another magnifier) comes back at the next tick.
  lastPushAccepted_ = magnifier_.MagSetFullscreenTransform(view.factor, view.x, view.y);
  bool changed = !lastPushed_ || !(*lastPushed_ == view) || newStage;
  lastPushed_ = view;
  return changed;
}

}  // namespace vistrel
