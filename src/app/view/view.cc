#include "src/app/view/view.h"

#include <algorithm>
#include <future>
#include <utility>

#include "src/base/win_constants.h"
#include "src/core/filters.h"
#include "src/core/tick_schedule.h"

namespace vistrel {

View::View(Magnifier& magnifier, Desktop& desktop, Clock& clock, Shell& shell)
    : magnifier_(magnifier),
      desktop_(desktop),
      clock_(clock),
      shell_(shell),
      focus_(desktop, [this] { wake(); }),
      events_(desktop, [this] { wake(); }),
      pointer_(desktop, clock, shell) {}

View::~View() {
  stop();
  // The caret locator's thread may outlive the view; it must not wake a
  // view whose lock is gone.
  focus_.stopListening();
}

bool View::start() {
  std::promise<bool> ready;
  std::future<bool> answer = ready.get_future();
  {
    MutexLock lock(mutex_);
    if (running_) return magReady_;
    running_ = true;
    stopping_ = false;
    thread_ = std::thread([this, ready = std::move(ready)]() mutable { run(ready); });
  }
  return answer.get();
}

void View::stop() {
  std::thread thread;
  {
    MutexLock lock(mutex_);
    if (!running_) return;
    stopping_ = true;
    thread = std::move(thread_);
    if (timer_) timer_->wake();
  }
  if (thread.joinable()) thread.join();
  MutexLock lock(mutex_);
  running_ = false;
  magReady_ = false;
  idle_.signalAll();
}

bool View::magReady() {
  MutexLock lock(mutex_);
  return magReady_;
}

void View::wake() {
  MutexLock lock(mutex_);
  if (timer_) timer_->wake();
}

void View::setColorEffect(const magColorEffect& effect) { submit(Request{false, effect}); }
void View::showUnmagnified() { submit(Request{true, colorMatrixFor(Filter::kNormal)}); }

void View::showUnmagnifiedForGood() {
  {
    MutexLock lock(mutex_);
    unmagnifiedForGood_ = true;
  }
  showUnmagnified();
}

void View::submit(const Request& request) {
  MutexLock lock(mutex_);
  if (!magReady_ || !running_) return;
  currentEffect_ = request.effect;
  requests_.push_back(request);
  if (timer_) timer_->wake();
}

bool View::runWithMagnifier(std::function<void(Magnifier&)> task, std::chrono::milliseconds limit) {
  BoundedCall<> call(taskWaits_);
  {
    MutexLock lock(mutex_);
    if (!magReady_ || !running_ || stopping_ || tasksAbandoned_) return false;
    tasks_.push_back([task = std::move(task), call](Magnifier& magnifier) {
      task(magnifier);
      call.finish();
    });
    if (timer_) timer_->wake();
  }
  return call.waitFor(limit).has_value();
}

void View::abandonTasks() {
  MutexLock lock(mutex_);
  tasksAbandoned_ = true;
  tasks_.clear();
  taskWaits_->stop();
}

void View::reapplyColorEffect() {
  std::optional<magColorEffect> effect;
  {
    MutexLock lock(mutex_);
    effect = currentEffect_;
  }
  if (effect) submit(Request{false, *effect});
}

void View::displaysChanged() {
  MutexLock lock(mutex_);
  displaysChanged_ = true;
  refreshRequested_ = true;
  if (timer_) timer_->wake();
}

void View::apply(const Request& request) {
  if (request.reset) magnifier_.MagSetFullscreenTransform(1.0f, 0, 0);
  magnifier_.MagSetFullscreenColorEffect(request.effect);
}

void View::refresh() {
  MutexLock lock(mutex_);
  refreshRequested_ = true;
  if (timer_) timer_->wake();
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
  cursorWatched_.reset();
  hookHeard_ = false;
  if (on) {
    pointer_.start(PointerHook::Listener{[this](point to) { pointerMoved(to); }, wheel_});
    // Where the pointer is as the hook starts: a move it does not hear
    // shows at the next look.
    point cursor;
    if (desktop_.GetCursorPos(&cursor)) cursorWatched_ = cursor;
  } else {
    pointer_.stop();
  }
}

void View::pan(int dx, int dy) {
  MutexLock lock(mutex_);
  panX_ += dx;
  panY_ += dy;
  if (timer_) timer_->wake();
}

void View::panBy(const ViewInputs& stage, int dx, int dy) {
  point cursor;
  desktop_.GetCursorPos(&cursor);
  std::optional<MagTransform> view =
      composer_.pan(stage.stage, stage.monitor, dx, dy, cursor, stage.followCaret ? focusArea_ : std::nullopt);
  if (view) push(*view);
}

bool View::refreshAndConfirm(std::chrono::milliseconds limit) {
  MutexLock lock(mutex_);
  if (!running_) return true;
  refreshRequested_ = true;
  confirmWanted_ = true;
  confirmed_.reset();
  if (timer_) timer_->wake();
  bool answered = idle_.waitFor(mutex_, limit, [this]() REQUIRES(mutex_) { return confirmed_.has_value(); });
  return !answered || *confirmed_;
}

bool View::somethingAsked() {
  return !requests_.empty() || !tasks_.empty() || refreshRequested_ || panX_ != 0 || panY_ != 0;
}

bool View::idle() { return !running_ || (!somethingAsked() && asleep_) || stopping_; }

void View::waitIdleForTesting() {
  MutexLock lock(mutex_);
  idle_.wait(mutex_, [this]() REQUIRES(mutex_) { return idle(); });
}

bool View::waitIdleFor(std::chrono::milliseconds limit) {
  MutexLock lock(mutex_);
  return idle_.waitFor(mutex_, limit, [this]() REQUIRES(mutex_) { return idle(); });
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
    listen(nullptr, timer);
    MutexLock lock(mutex_);
    timer_ = nullptr;
  }
  // Last: the magnifier keeps whatever view it was given before.
  if (magReady) magnifier_.MagUninitialize();
}

View::Wakes View::takeWakes() {
  MutexLock lock(mutex_);
  Wakes wakes;
  wakes.requests.swap(requests_);
  wakes.tasks.swap(tasks_);
  wakes.refresh = std::exchange(refreshRequested_, false);
  wakes.displaysChanged = std::exchange(displaysChanged_, false);
  wakes.pointerTo = std::exchange(pointerMovedTo_, std::nullopt);
  wakes.panX = std::exchange(panX_, 0);
  wakes.panY = std::exchange(panY_, 0);
  wakes.stopping = stopping_;
  wakes.magReady = magReady_;
  wakes.unmagnifiedForGood = unmagnifiedForGood_;
  asleep_ = false;
  return wakes;
}

void View::listen(const ViewInputs* stage, TickTimer& timer) {
  bool followCaret = stage && stage->followCaret;
  if (followCaret) {
    focus_.startEvents();
  } else {
    focus_.stopEvents();
    focusArea_.reset();
  }
  if (stage) {
    events_.watch(stage->window);
  } else {
    events_.stop();
  }
  // The event hooks run while the thread retrieves its messages.
  timer.setPumpMessages(stage != nullptr);
  followPointer(stage != nullptr);
}

void View::loop(TickTimer& timer) {
  using std::chrono::steady_clock;
  // Grid frames a display refresh apart, only while a glide runs.
  ViewPacer pacer(refreshPeriodOf(std::nullopt), refreshPeriodOf(std::nullopt));
  steady_clock::time_point nextWatch;
  std::optional<point> pointerTo;  // where the hook last saw the pointer go, not yet shown
  bool wasOn = false;
  for (;;) {
    Wakes wakes = takeWakes();
    for (const Request& request : wakes.requests) apply(request);
    if (wakes.stopping) return;
    for (auto& task : wakes.tasks) task(magnifier_);

    ViewInputs stage = source_ ? source_() : ViewInputs{};
    bool on = wakes.magReady && stage.opticalStage && !wakes.unmagnifiedForGood;
    listen(on ? &stage : nullptr, timer);
    auto now = steady_clock::now();
    bool due = false;
    bool force = wakes.refresh;
    if (on) {
      if (!wasOn) {
        auto period = displayRefreshPeriod();
        pacer = ViewPacer(period, period);
        nextWatch = now + kViewWatchPeriod;
        force = true;
      }
      if (force) pacer.restart(now);
      if (wakes.displaysChanged) followed_.displaysChanged = true;
      if (events_.takeWindowChanged()) due = true;
      if (events_.takeDesktopSwitched()) {
        // The secure desktop may have put the unmagnified screen back.
        reapplyColorEffect();
        force = true;
      }
      if (stage.followCaret && focus_.takeMoved()) {
        focusArea_ = focus_.readFocusArea();
        due = true;
      }
      if (wakes.pointerTo) {
        hookHeard_ = true;
        pointerTo = wakes.pointerTo;
        pacer.pointerMoved(now);
      }
      if (wakes.panX || wakes.panY) panBy(stage, wakes.panX, wakes.panY);
      if (now >= nextWatch) {
        nextWatch = now + kViewWatchPeriod;
        watchPointerHook();
        if (lastPushRefused_) force = true;
        if (missedAnEvent(stage)) due = true;
      }
      if (pacer.takeDue(now)) due = true;
    }
    wasOn = on;
    if (on && (due || force)) {
      if (wakes.refresh) lastPushAccepted_ = true;
      std::optional<Frame> frame = composeAndPush(stage, pointerTo, force);
      pacer.pushed(now, frame && frame->changed);
      if (!frame || !frame->gliding) pacer.stopGrid();
      pointerTo.reset();  // later frames read the cursor, which has moved by then
    }
    if (wakes.refresh) {
      MutexLock lock(mutex_);
      if (std::exchange(confirmWanted_, false)) {
        confirmed_ = wakes.magReady && lastPushAccepted_;
        idle_.signalAll();
      }
    }
    std::optional<steady_clock::time_point> frameDue = on ? pacer.wakeAt() : std::nullopt;
    timer.setTicking(frameDue.has_value());
    {
      MutexLock lock(mutex_);
      bool pending = somethingAsked() || stopping_ || (on && pointerMovedTo_);
      asleep_ = !pending;
      if (asleep_) idle_.signalAll();
      if (pending) continue;
    }
    if (on) {
      auto wakeAt = frameDue ? std::min(*frameDue, nextWatch) : nextWatch;
      auto left = std::chrono::duration_cast<std::chrono::microseconds>(wakeAt - steady_clock::now());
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

// Where an event may not come (Wine sent the view neither the caret's nor
// a window's moves), a look a second: the window's rectangle (GetWindowRect
// sends it no message) and the caret. Either changed brings a frame; the
// composer pushes only if the view moves.
bool View::missedAnEvent(const ViewInputs& stage) {
  bool missed = false;
  rect outer;
  if (present(stage.window) && followed_.stage == stage.stage && !followed_.lost &&
      desktop_.GetWindowRect(stage.window, &outer) && !(outer == followed_.outer)) {
    missed = true;
  }
  if (stage.followCaret) {
    std::optional<rect> focus = focus_.readFocusArea();
    if (focus != focusArea_) {
      focusArea_ = focus;
      missed = true;
    }
  }
  return missed;
}

void View::watchPointerHook() {
  point cursor;
  if (!desktop_.GetCursorPos(&cursor)) return;
  bool moved = cursorWatched_ && !(*cursorWatched_ == cursor);
  cursorWatched_ = cursor;
  if (moved && !hookHeard_) {
    // The pointer moved and the hook heard nothing: Windows removed it.
    followPointer(false);
    followPointer(true);
    if (log_) log_("the pointer hook stopped hearing the pointer (Windows removes one that answers late): set again");
  }
  hookHeard_ = false;
}

std::optional<Frame> View::composeAndPush(const ViewInputs& stage, std::optional<point> pointer, bool force) {
  // The window may have moved, changed size or gone since the stage began.
  FrameInputs in;
  if (!followWindow(stage, &in.target, &in.monitor)) return std::nullopt;
  if (pointer) {
    in.cursor = *pointer;
  } else {
    desktop_.GetCursorPos(&in.cursor);
  }
  in.stage = stage.stage;
  in.zoom = stage.zoom;
  in.fit = stage.fitMode.value();
  in.keepPointerInView = stage.keepPointerInView;
  in.smoothZoom = stage.smoothZoom;
  in.followCaret = stage.followCaret;
  if (stage.stage != shownStage_) {
    shownStage_ = stage.stage;
    if (stage.followCaret) focusArea_ = focus_.readFocusArea();
  }
  in.focus = focusArea_;
  in.now = std::chrono::steady_clock::now();
  std::optional<Frame> frame = composer_.compose(in);
  if (frame && (frame->changed || force)) push(frame->view);
  return frame;
}

void View::push(const MagTransform& view) {
  bool accepted = magnifier_.MagSetFullscreenTransform(view.factor, view.x, view.y);
  lastPushAccepted_ = accepted;
  // Refused while another magnifier held the screen, then taken: the colour
  // effect asked for may never have been shown.
  if (accepted && lastPushRefused_) reapplyColorEffect();
  lastPushRefused_ = !accepted;
  if (accepted) composer_.shown(view);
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

}  // namespace vistrel
