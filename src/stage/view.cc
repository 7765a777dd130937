/*
 * Other threads leave requests under one private mutex; the view thread's loop takes them as a
 * batch, applies them with the mutex released and, while an optical stage is on, computes a
 * magnification tick. Each queued request also wakes the loop's timer, if it exists yet. The stage
 * itself is not handed over: each pass copies it from g_stage, so a refresh is only a flag. The
 * same object can instead run requests at once on the caller or drop them, depending on its mode.
 */
#include "src/stage/view.h"

#include <deque>
#include <future>
#include <thread>
#include <utility>

#include "src/base/mutex.h"
#include "src/platform/platform.h"
#include "src/platform/tick_timer.h"
#include "src/stage/focus_source.h"
#include "src/stage/transform.h"
#include "src/vision/filters.h"

namespace vistrel {
namespace {

struct ColorRequest {
  bool reset = false;  // the unmagnified screen: factor 1 at 0, 0, then the effect
  magColorEffect effect;
};

void apply(const ColorRequest& request) {
  Platform& os = platform();
  if (request.reset) os.MagSetFullscreenTransform(1.0f, 0, 0);
  os.MagSetFullscreenColorEffect(request.effect);
}

struct StageWatch {
  bool opticalStage = false;
  bool followCaret = false;
};

// Call it with the view's own mutex_ released: restoreStage queues its reset while holding
// g_stage.mutex, so taking the two locks in the opposite order could deadlock.
StageWatch watchStage() EXCLUDES(g_stage.mutex) {
  MutexLock lock(g_stage.mutex);
  return StageWatch{g_stage.magActive, g_stage.followCaret};
}

class View {
 public:
  bool start() EXCLUDES(mutex_) {
    std::promise<bool> ready;
    std::future<bool> answer = ready.get_future();
    {
      MutexLock lock(mutex_);
      mode_ = Mode::kThread;
      stopping_ = false;
      thread_ = std::thread([this, ready = std::move(ready)]() mutable { run(ready); });
    }
    // Waits with mutex_ released, because run() must take it to set timer_ before it answers. Once
    // start() returns, a request therefore has a timer to wake.
    return answer.get();
  }

  void stop() EXCLUDES(mutex_) {
    std::thread thread;
    {
      MutexLock lock(mutex_);
      if (mode_ != Mode::kThread) return;
      stopping_ = true;
      // The thread is moved out so that it can be joined with the lock released; the loop needs
      // mutex_ to see stopping_ and finish.
      thread = std::move(thread_);
      if (timer_) timer_->wake();
    }
    if (thread.joinable()) thread.join();
    MutexLock lock(mutex_);
    mode_ = Mode::kClosed;
  }

  bool initializeHere() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    mode_ = Mode::kDirect;
    magReady_ = platform().MagInitialize();
    return magReady_;
  }

  void submit(const ColorRequest& request) EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    switch (mode_) {
      case Mode::kDirect: apply(request); return;
      case Mode::kClosed: return;
      case Mode::kThread:
        requests_.push_back(request);
        if (timer_) timer_->wake();
        return;
    }
  }

  void refresh() EXCLUDES(mutex_) {
    {
      MutexLock lock(mutex_);
      if (mode_ == Mode::kThread) {
        // A flag, not a queue entry: several refreshes before the next pass give one tick.
        refreshRequested_ = true;
        if (timer_) timer_->wake();
        return;
      }
      if (mode_ == Mode::kClosed) return;
    }
    applyMagnificationTick();
  }

  void waitIdle() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    idle_.wait(mutex_, [this]() REQUIRES(mutex_) {
      return mode_ != Mode::kThread || (requests_.empty() && !refreshRequested_ && asleep_) || stopping_;
    });
  }

  void reset() EXCLUDES(mutex_) {
    stop();
    MutexLock lock(mutex_);
    // Woken waiters get mutex_ back only after this method returns; by then mode_ is kDirect,
    // which ends their wait.
    idle_.signalAll();
    mode_ = Mode::kDirect;
    requests_.clear();
    refreshRequested_ = false;
    stopping_ = false;
    magReady_ = false;
  }

 private:
  enum class Mode { kDirect, kThread, kClosed };

  void run(std::promise<bool>& ready) EXCLUDES(mutex_) {
    bool magReady = platform().MagInitialize();
    {
      TickTimer timer;
      {
        MutexLock lock(mutex_);
        timer_ = &timer;
        magReady_ = magReady;
      }
      ready.set_value(magReady);
      loop(timer);
      stopFocusEvents();
      // Declared after the timer, so timer_ is cleared and the lock released before the timer is
      // destroyed; no request can wake a dead one.
      MutexLock lock(mutex_);
      timer_ = nullptr;
    }
    // Last: the magnifier keeps whatever view it was given before.
    if (magReady) platform().MagUninitialize();
  }

  void loop(TickTimer& timer) EXCLUDES(mutex_) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point nextTick = Clock::now();
    for (;;) {
      std::deque<ColorRequest> batch;
      bool refresh, stopping, magReady;
      {
        MutexLock lock(mutex_);
        batch.swap(requests_);
        refresh = std::exchange(refreshRequested_, false);
        stopping = stopping_;
        magReady = magReady_;
        asleep_ = false;
      }
      for (const ColorRequest& request : batch) apply(request);
      // Tested after the batch is applied: the flag was read together with that batch, so a reset
      // queued before stop() still reaches the screen.
      if (stopping) return;

      StageWatch stage = watchStage();
      bool ticking = magReady && stage.opticalStage;
      // The caret and focus events are wanted only while they can move the
      // view; they are delivered while the thread waits.
      bool following = ticking && stage.followCaret;
      if (following) {
        startFocusEvents();
      } else {
        stopFocusEvents();
      }
      timer.setPumpMessages(following);
      Clock::time_point passStart = Clock::now();
      // A refresh does not wait for nextTick. With a tick at 100 ms the next is due at 118; a
      // refresh at 105 ticks then and moves the next to 123. With no stage on, the refresh is
      // simply dropped.
      if (ticking && (refresh || passStart >= nextTick)) {
        applyMagnificationTick();
        // Ticks are kViewTickPeriod apart, start to start: what a pass
        // costs does not stretch the period, and a pass never comes early.
        nextTick = passStart + kViewTickPeriod;
      }
      timer.setTicking(ticking);
      {
        MutexLock lock(mutex_);
        // Catches requests that arrived while this pass was working. One that arrives after the
        // lock is released wakes the timer instead.
        bool pending = !requests_.empty() || refreshRequested_ || stopping_;
        asleep_ = !pending;
        if (asleep_) idle_.signalAll();
        if (pending) continue;
      }
      if (ticking) {
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(nextTick - Clock::now());
        // When a pass took longer than the period, say 20 ms of 18, nothing is left and the next
        // pass starts at once.
        if (left.count() > 0) timer.sleepFor(left);
      } else {
        timer.sleepUntilWoken();
      }
    }
  }

  Mutex mutex_;
  CondVar idle_;
  Mode mode_ GUARDED_BY(mutex_) = Mode::kDirect;
  std::deque<ColorRequest> requests_ GUARDED_BY(mutex_);
  bool refreshRequested_ GUARDED_BY(mutex_) = false;
  bool stopping_ GUARDED_BY(mutex_) = false;
  // True from the end of a pass that found nothing pending until the next takes its batch.
  // waitIdle() needs it because an empty queue may only mean that the requests are still being
  // applied.
  bool asleep_ GUARDED_BY(mutex_) = false;
  bool magReady_ GUARDED_BY(mutex_) = false;
  TickTimer* timer_ GUARDED_BY(mutex_) = nullptr;
  std::thread thread_ GUARDED_BY(mutex_);
};

View& view() {
  static View instance;
  return instance;
}

}  // namespace

bool startViewThread() { return view().start(); }
void stopViewThread() { view().stop(); }

void viewSetColorEffect(const magColorEffect& effect) { view().submit(ColorRequest{false, effect}); }
void viewReset() { view().submit(ColorRequest{true, colorMatrixFor(kNormalFilter)}); }
void viewRefresh() { view().refresh(); }

bool initializeViewOnThisThread() { return view().initializeHere(); }
void waitForViewIdleForTesting() { view().waitIdle(); }
void resetViewForTesting() { view().reset(); }

}  // namespace vistrel
