#include "src/base/on_demand_pool.h"

#include <system_error>
#include <thread>
#include <utility>

namespace vistrel {

OnDemandPool::~OnDemandPool() {
  {
    MutexLock lock(mutex_);
    closing_ = true;
    hasWork_.signalAll();
  }
  waitIdle();
}

void OnDemandPool::post(std::function<void()> task) {
  {
    MutexLock lock(mutex_);
    queue_.push_back(std::move(task));
    if (lingering_ > 0) hasWork_.signalOne();
    // Enough waiting threads to take every queued task, or no room for
    // another: a thread takes it in turn.
    if (queue_.size() <= static_cast<std::size_t>(lingering_) || threads_ >= maxThreads_) return;
    ++threads_;
  }
  try {
    std::thread([this] { drain(); }).detach();
  } catch (const std::system_error&) {
    // No thread to be had (out of resources): the caller runs the queue
    // rather than leave the task waiting for a thread that never comes.
    drain();
  }
}

void OnDemandPool::drain() {
  for (;;) {
    std::function<void()> task;
    {
      MutexLock lock(mutex_);
      if (queue_.empty() && !closing_) {
        ++lingering_;
        hasWork_.waitFor(mutex_, linger_, [this]() REQUIRES(mutex_) { return !queue_.empty() || closing_; });
        --lingering_;
      }
      if (queue_.empty()) {
        if (--threads_ == 0) idle_.signalAll();
        return;
      }
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
}

void OnDemandPool::waitIdle() {
  MutexLock lock(mutex_);
  idle_.wait(mutex_, [this]() REQUIRES(mutex_) { return threads_ == 0 && queue_.empty(); });
}

int OnDemandPool::threads() {
  MutexLock lock(mutex_);
  return threads_;
}

}  // namespace vistrel
