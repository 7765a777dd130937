/*
 * Runs one thread that makes the magnifier calls and keeps the optical stage's view on the
 * pointer, caret and window. Callers on other threads leave their wishes in mailbox_ under mutex_
 * and ring the timer; loop() takes the whole mailbox at once and works through it without the
 * lock. Each pass applies colour requests, runs tasks, adjusts the hooks, then composes and pushes
 * a frame if something calls for one. The thread sleeps until the next frame, the next periodic
 * look or a ring.
 */
#include "src/app/view/view.h"

#include <algorithm>
#include <future>
#include <utility>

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
      follower_(desktop),
      pointer_(desktop, clock, shell) {}

View::~View() {
  stop();
  // The caret locator's thread may outlive the view; it must not wake a
  // view whose lock is gone.
  focus_.stopListening();
}

// Blocks until run() reports what MagInitialize returned. With the thread already running it
// returns the recorded result and starts nothing.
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
    // The handle is taken out under the lock but joined without it: run() needs mutex_ to clear
    // timer_ before it can end.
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
  ring();
}

// Needs mutex_ held, which keeps the timer from going away meanwhile. With no timer yet the mail
// simply waits for the loop's first pass.
void View::ring() {
  if (timer_) timer_->wake();
}

void View::setColorEffect(const magColorEffect& effect) {
  MutexLock lock(mutex_);
  submit(Request{false, effect});
  ring();
}

void View::showUnmagnified() {
  MutexLock lock(mutex_);
  submit(Request{true, colorMatrixFor(Filter::kNormal)});
  ring();
}

void View::follow(const ViewInputs& stage) {
  MutexLock lock(mutex_);
  mailbox_.stage = stage;
  ring();
}

void View::setColorEffect(const magColorEffect& effect, const ViewInputs& stage) {
  MutexLock lock(mutex_);
  mailbox_.stage = stage;
  submit(Request{false, effect});
  ring();
}

void View::showUnmagnified(const ViewInputs& stage) {
  MutexLock lock(mutex_);
  mailbox_.stage = stage;
  submit(Request{true, colorMatrixFor(Filter::kNormal)});
  ring();
}

void View::refresh(const ViewInputs& stage) {
  MutexLock lock(mutex_);
  mailbox_.stage = stage;
  mailbox_.refresh = true;
  ring();
}

void View::showUnmagnifiedForGood() {
  {
    // The flag must be set before the request is queued. The other way round, a pass in between
    // could apply the reset and then push a magnified frame over it.
    MutexLock lock(mutex_);
    unmagnifiedForGood_ = true;
  }
  showUnmagnified();
}

// Requests are queued in order, not merged. One that comes while the magnifier is not ready is
// dropped and leaves currentEffect_ as it was, so reapplyColorEffect() repeats only effects that
// were queued.
void View::submit(const Request& request) {
  if (!magReady_ || !running_) return;
  currentEffect_ = request.effect;
  mailbox_.requests.push_back(request);
}

// Returns false both when the task was not queued and when the limit passed. A timeout does not
// take the task back: it may still run later, so whatever it captured must live that long. The
// wait is outside mutex_ because the loop needs that lock to fetch the task.
bool View::runWithMagnifier(std::function<void(Magnifier&)> task, std::chrono::milliseconds limit) {
  BoundedCall<> call(taskWaits_);
  {
    MutexLock lock(mutex_);
    if (!magReady_ || !running_ || stopping_ || tasksAbandoned_) return false;
    mailbox_.tasks.push_back([task = std::move(task), call](Magnifier& magnifier) {
      task(magnifier);
      call.finish();
    });
    ring();
  }
  return call.waitFor(limit).has_value();
}

// Drops tasks still in the mailbox and refuses later ones; a task the loop has already taken out
// is not stopped here.
void View::abandonTasks() {
  MutexLock lock(mutex_);
  tasksAbandoned_ = true;
  mailbox_.tasks.clear();
  taskWaits_->stop();
}

// Also called on the view thread itself during a pass. The request then lands in the fresh mailbox
// and is applied by the next pass, so mutex_ must not be held by the caller.
void View::reapplyColorEffect() {
  MutexLock lock(mutex_);
  if (currentEffect_) submit(Request{false, *currentEffect_});
  ring();
}

void View::displaysChanged() {
  MutexLock lock(mutex_);
  mailbox_.displaysChanged = true;
  mailbox_.refresh = true;
  ring();
}

void View::apply(const Request& request) {
  if (request.reset) magnifier_.MagSetFullscreenTransform(1.0f, 0, 0);
  magnifier_.MagSetFullscreenColorEffect(request.effect);
}

void View::refresh() {
  MutexLock lock(mutex_);
  mailbox_.refresh = true;
  ring();
}

void View::pointerMoved(point to) {
  MutexLock lock(mutex_);
  // One wake is enough however many moves come before the thread runs.
  bool woken = mailbox_.pointerTo.has_value();
  // Only the newest place is kept: moves to x = 100, 120 and 140 before a pass leave 140.
  mailbox_.pointerTo = to;
  if (!woken) ring();
}

void View::followPointer(bool on) {
  if (on == followingPointer_) return;
  followingPointer_ = on;
  // What was noted under the previous hook must not count against the new one in
  // watchPointerHook().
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
  // Steps add up until a pass takes them: 10 and then -4 pan by 6.
  mailbox_.panX += dx;
  mailbox_.panY += dy;
  ring();
}

void View::panBy(const ViewInputs& stage, int dx, int dy) {
  point cursor;
  desktop_.GetCursorPos(&cursor);
  std::optional<MagTransform> view =
      composer_.pan(stage.stage, stage.monitor, dx, dy, cursor, stage.followCaret ? focusArea_ : std::nullopt);
  if (view) push(*view);
}

View::Confirmation View::refreshAndConfirm(std::chrono::milliseconds limit) {
  MutexLock lock(mutex_);
  if (!running_) return Confirmation::kTaken;
  mailbox_.refresh = true;
  mailbox_.confirm = true;
  // Cleared under the same lock that posts the question, so an answer to an earlier one cannot
  // satisfy this wait.
  confirmed_.reset();
  ring();
  bool answered = idle_.waitFor(mutex_, limit, [this]() REQUIRES(mutex_) { return confirmed_.has_value(); });
  if (!answered) return Confirmation::kNoAnswer;
  return *confirmed_ ? Confirmation::kTaken : Confirmation::kRefused;
}

// An empty mailbox only shows that the mail was taken; asleep_ shows that the pass handling it is
// over. Stopping counts as idle so that waiters are let go.
bool View::idle() { return !running_ || (!mailbox_.asksForAPass() && asleep_) || stopping_; }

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
    // Reported after timer_ is set, so once start() returns a ring reaches the thread.
    ready.set_value(magReady);
    loop(timer, magReady);
    // The hooks are removed here, on the thread that set them and while the timer still exists.
    listen(nullptr, timer);
    MutexLock lock(mutex_);
    timer_ = nullptr;
  }
  // Last: the magnifier keeps whatever view it was given before.
  if (magReady) magnifier_.MagUninitialize();
}

// Called on each pass, so the calls below must do nothing when their state already fits. A null
// stage turns all listening off.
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

void View::loop(TickTimer& timer, bool magReady) {
  using std::chrono::steady_clock;
  // Grid frames a display refresh apart, only while a glide runs.
  ViewPacer pacer(refreshPeriodOf(std::nullopt), refreshPeriodOf(std::nullopt));
  steady_clock::time_point nextWatch;
  std::optional<point> pointerTo;  // where the hook last saw the pointer go, not yet shown
  bool wasOn = false;
  for (;;) {
    Mailbox mail;
    bool stopping = false;
    bool forGood = false;
    {
      MutexLock lock(mutex_);
      // Taking everything in one exchange frees the lock before the slow magnifier calls, and
      // whatever is posted meanwhile waits for the next pass.
      mail = std::exchange(mailbox_, Mailbox{});
      stopping = stopping_;
      forGood = unmagnifiedForGood_;
      asleep_ = false;
    }
    // Before the stopping check, so that a reset queued just ahead of stop() still reaches the
    // screen. Tasks come after it and are not run on the last pass.
    for (const Request& request : mail.requests) apply(request);
    if (stopping) return;
    for (auto& task : mail.tasks) task(magnifier_);
    if (mail.stage) stage_ = *mail.stage;

    const ViewInputs& stage = stage_;
    bool on = magReady && stage.opticalStage && !forGood;
    listen(on ? &stage : nullptr, timer);
    auto now = steady_clock::now();
    // A due frame is composed but pushed only if it changed; a forced one is pushed even when it
    // is the same as before.
    bool due = false;
    bool force = mail.refresh;
    if (on) {
      if (!wasOn) {
        auto period = displayRefreshPeriod();
        pacer = ViewPacer(period, period);
        nextWatch = now + kViewWatchPeriod;
        force = true;
      }
      if (force) pacer.restart(now);
      if (mail.displaysChanged) follower_.displaysChanged();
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
      if (mail.pointerTo) {
        hookHeard_ = true;
        pointerTo = mail.pointerTo;
        pacer.pointerMoved(now);
      }
      if (mail.panX || mail.panY) panBy(stage, mail.panX, mail.panY);
      if (now >= nextWatch) {
        nextWatch = now + kViewWatchPeriod;
        watchPointerHook();
        // A refused view is tried again at each periodic look, even if nothing has moved since.
        if (lastPushRefused_) force = true;
        if (missedAnEvent(stage)) due = true;
      }
      if (pacer.takeDue(now)) due = true;
    }
    wasOn = on;
    if (on && (due || force)) {
      // Assumed accepted until push() says otherwise: if no frame comes of the refresh, nothing
      // was refused and the confirmation reports it as taken.
      if (mail.refresh) lastPushAccepted_ = true;
      std::optional<Frame> frame = composeAndPush(stage, pointerTo, force);
      pacer.pushed(now, frame && frame->changed);
      if (!frame || !frame->gliding) pacer.stopGrid();
      pointerTo.reset();  // later frames read the cursor, which has moved by then
    }
    if (mail.confirm) {
      MutexLock lock(mutex_);
      confirmed_ = magReady && lastPushAccepted_;
      idle_.signalAll();
    }
    std::optional<steady_clock::time_point> frameDue = on ? pacer.wakeAt() : std::nullopt;
    timer.setTicking(frameDue.has_value());
    {
      MutexLock lock(mutex_);
      // Checked under the same lock that sets asleep_, so mail posted during the pass is handled
      // before the thread sleeps or is reported idle.
      bool pending = mailbox_.asksForAPass() || stopping_ || (on && mailbox_.pointerTo);
      asleep_ = !pending;
      if (asleep_) idle_.signalAll();
      if (pending) continue;
    }
    if (on) {
      // With a frame due in 8 ms and the next look in 600 ms the thread sleeps 8 ms; if the time
      // has already passed it goes straight round again.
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
  bool missed = follower_.movedUnheard(stage);
  if (stage.followCaret) {
    std::optional<rect> focus = focus_.readFocusArea();
    if (focus != focusArea_) {
      // Stored here so that the frame this brings uses the new area and the next look compares
      // with it.
      focusArea_ = focus;
      missed = true;
    }
  }
  return missed;
}

// Compares the cursor with the previous look. If it went from (100, 100) to (140, 100) and no move
// came through the hook in between, the hook is set again. Without an earlier position there is
// nothing to judge by.
void View::watchPointerHook() {
  point cursor;
  if (!desktop_.GetCursorPos(&cursor)) return;
  bool moved = cursorWatched_ && !(*cursorWatched_ == cursor);
  cursorWatched_ = cursor;
  if (moved && !hookHeard_) {
    // The pointer moved and the hook heard nothing: Windows removed it.
    followPointer(false);
    // Off first, since followPointer() returns at once when asked for the state it is already in.
    followPointer(true);
    if (log_) log_("the pointer hook stopped hearing the pointer (Windows removes one that answers late): set again");
  }
  hookHeard_ = false;
}

std::optional<Frame> View::composeAndPush(const ViewInputs& stage, std::optional<point> pointer, bool force) {
  // The window may have moved, changed size or gone since the stage began.
  FrameInputs in;
  // Without a place for the window there is no frame, and the loop then stops the frame grid.
  if (!follower_.place(stage, &in.target, &in.monitor)) return std::nullopt;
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
  // A new stage reads the caret at once instead of waiting for an event to report it.
  if (stage.stage != shownStage_) {
    shownStage_ = stage.stage;
    if (stage.followCaret) focusArea_ = focus_.readFocusArea();
  }
  in.focus = focusArea_;
  in.now = std::chrono::steady_clock::now();
  std::optional<Frame> frame = composer_.compose(in);
  if (frame && (frame->changed || force)) push(frame->view);
  // Told once for a stage: takenStage_ holds back further calls until the stage number changes.
  // While the magnifier refuses the view, the call waits for a later frame.
  if (frame && lastPushAccepted_ && stage.stage != takenStage_) {
    takenStage_ = stage.stage;
    if (firstViewTaken_) firstViewTaken_(stage.stage);
  }
  return frame;
}

// Must be called without mutex_, which reapplyColorEffect() takes. lastPushRefused_ still
// describes the previous push when it is tested, so the effect is repeated only on the change from
// refused to accepted.
void View::push(const MagTransform& view) {
  bool accepted = magnifier_.MagSetFullscreenTransform(view.factor, view.x, view.y);
  lastPushAccepted_ = accepted;
  // Refused while another magnifier held the screen, then taken: the colour
  // effect asked for may never have been shown.
  if (accepted && lastPushRefused_) reapplyColorEffect();
  lastPushRefused_ = !accepted;
  // The composer hears only of views the magnifier took, so a refused one is not recorded as being
  // on the screen.
  if (accepted) composer_.shown(view);
}

}  // namespace vistrel
