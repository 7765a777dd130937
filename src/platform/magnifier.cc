#include "src/platform/magnifier.h"

#include <deque>
#include <thread>

#include "src/base/mutex.h"
#include "src/base/thread_annotations.h"
#include "src/platform/platform.h"
#include "src/platform/window_thread.h"

namespace vistrel {
namespace {

struct MagnifierCall {
  bool isTransform = true;
  float factor = 1.0f;
  std::int32_t x = 0;
  std::int32_t y = 0;
  magColorEffect effect;
};

class MagnifierGate {
 public:
  bool initialize() {
    MutexLock lock(mutex_);
    closed_ = false;
    bool ready = platform().MagInitialize();
    if (ready) {
      owner_ = std::this_thread::get_id();
      hasOwner_ = true;
    }
    return ready;
  }

  void uninitialize() {
    MutexLock lock(mutex_);
    // The program's last view was set on this thread before it got here;
    // whatever other threads queued since would only re-magnify the screen
    // as the program leaves, so it is dropped, and so is anything later.
    queue_.clear();
    platform().MagUninitialize();
    closed_ = true;
  }

  void submit(const MagnifierCall& call) {
    MutexLock lock(mutex_);
    if (closed_) return;
    if (!hasOwner_ || std::this_thread::get_id() == owner_) {
      // Whatever other threads queued came first and must reach the
      // magnifier first.
      drainLocked();
      run(call);
      return;
    }
    if (call.isTransform && !queue_.empty() && queue_.back().isTransform) {
      queue_.back() = call;  // only the latest view matters
    } else {
      queue_.push_back(call);
    }
    if (!drainPosted_) {
      drainPosted_ = true;
      runOnWindowThread([] { magnifierDrain(); });
    }
  }

  void drain() {
    MutexLock lock(mutex_);
    drainLocked();
  }

  void reset() {
    MutexLock lock(mutex_);
    queue_.clear();
    hasOwner_ = false;
    closed_ = false;
    drainPosted_ = false;
  }

 private:
  void drainLocked() REQUIRES(mutex_) {
    drainPosted_ = false;
    while (!queue_.empty()) {
      MagnifierCall call = queue_.front();
      queue_.pop_front();
      run(call);
    }
  }

  static void run(const MagnifierCall& call) {
    if (call.isTransform) {
      platform().MagSetFullscreenTransform(call.factor, call.x, call.y);
    } else {
      platform().MagSetFullscreenColorEffect(call.effect);
    }
  }

  Mutex mutex_;
  std::deque<MagnifierCall> queue_ GUARDED_BY(mutex_);
  std::thread::id owner_ GUARDED_BY(mutex_);
  bool hasOwner_ GUARDED_BY(mutex_) = false;
  bool drainPosted_ GUARDED_BY(mutex_) = false;  // a drain task is queued
  bool closed_ GUARDED_BY(mutex_) = false;       // after MagUninitialize
};

MagnifierGate& gate() {
  static MagnifierGate instance;
  return instance;
}

}  // namespace

bool magnifierInitialize() { return gate().initialize(); }
void magnifierUninitialize() { gate().uninitialize(); }

void magnifierSetTransform(float factor, std::int32_t xOffset, std::int32_t yOffset) {
  MagnifierCall call;
  call.factor = factor;
  call.x = xOffset;
  call.y = yOffset;
  gate().submit(call);
}

void magnifierSetColorEffect(const magColorEffect& effect) {
  MagnifierCall call;
  call.isTransform = false;
  call.effect = effect;
  gate().submit(call);
}

void magnifierDrain() { gate().drain(); }
void magnifierResetForTesting() { gate().reset(); }

}  // namespace vistrel
