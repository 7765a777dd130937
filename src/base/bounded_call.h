// A call whose caller waits a bounded time for it. A call into another
// program (one that has stopped answering holds it for as long as it stays
// hung) or work handed to a thread that may be stuck in one: whoever waits
// gives up after its limit and leaves the call to end on its own, its
// result dropped, and a Shutdown shared by several waits ends them all at
// once. What the call uses must outlive it: it may end long after the wait.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "src/base/mutex.h"
#include "src/base/on_demand_pool.h"
#include "src/base/thread_annotations.h"

namespace vistrel {

// Ends, at once, every wait on the calls made with it, and those that
// begin later: the program is ending.
class Shutdown {
 public:
  void stop() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    stopped_ = true;
    changed_.signalAll();
  }

 private:
  template <typename>
  friend class BoundedCall;
  Mutex mutex_;
  CondVar changed_;  // stopped, or one of its calls finished
  bool stopped_ GUARDED_BY(mutex_) = false;
};

// A handle to one call; copies share it. T is what the call returns.
template <typename T = void>
class BoundedCall {
 public:
  // What a wait hands back: void calls give std::monostate.
  using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

  // A call another thread runs (a task posted to its queue): that thread
  // calls finish() once it has run it.
  explicit BoundedCall(std::shared_ptr<Shutdown> shutdown = std::make_shared<Shutdown>())
      : state_(std::make_shared<State>(std::move(shutdown))) {}

  // Runs `work` on a thread of its own. With no thread to be had, the call
  // never ends, as a hung one.
  static BoundedCall start(std::function<T()> work, std::shared_ptr<Shutdown> shutdown = std::make_shared<Shutdown>()) {
    BoundedCall call(std::move(shutdown));
    OnDemandPool::startDetachedThread([call, work = std::move(work)] {
      if constexpr (std::is_void_v<T>) {
        work();
        call.finish();
      } else {
        call.finish(work());
      }
    });
    return call;
  }

  // Whoever ran the call: its result, for the wait.
  void finish(Value value = {}) const {
    MutexLock lock(state_->shutdown->mutex_);
    state_->value = std::move(value);
    state_->shutdown->changed_.signalAll();
  }

  bool finished() const {
    MutexLock lock(state_->shutdown->mutex_);
    return state_->value.has_value();
  }

  // The result, once the call has finished; nothing when `deadline` passes
  // first or the shutdown stops the wait.
  std::optional<Value> waitUntil(std::chrono::steady_clock::time_point deadline) const {
    MutexLock lock(state_->shutdown->mutex_);
    state_->shutdown->changed_.waitFor(
        state_->shutdown->mutex_, deadline - std::chrono::steady_clock::now(),
        [this]() REQUIRES(state_->shutdown->mutex_) { return state_->value || state_->shutdown->stopped_; });
    return state_->value;
  }
  std::optional<Value> waitFor(std::chrono::milliseconds limit) const {
    return waitUntil(std::chrono::steady_clock::now() + limit);
  }

 private:
  // Shared with whoever runs the call, which may outlive every wait.
  struct State {
    explicit State(std::shared_ptr<Shutdown> s) : shutdown(std::move(s)) {}
    const std::shared_ptr<Shutdown> shutdown;
    std::optional<Value> value GUARDED_BY(shutdown->mutex_);
  };
  std::shared_ptr<State> state_;
};

}  // namespace vistrel
