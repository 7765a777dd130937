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

bool OnDemandPool::startDetachedThread(std::function<void()> run) {
  try {
    std::thread(std::move(run)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;  // out of resources
  }
}

bool OnDemandPool::post(std::function<void()> task) {
  {
    MutexLock lock(mutex_);
    if (stopped_) return false;
    queue_.push_back(std::move(task));
    if (lingering_ > 0) hasWork_.signalOne();
    // Enough waiting threads to take every queued task, or no room for
    // another: a thread takes it in turn.
    if (queue_.size() <= static_cast<std::size_t>(lingering_) || threads_ >= maxThreads_) return true;
    ++threads_;
  }
  if (starter_([this] { drain(); })) return true;
  MutexLock lock(mutex_);
  if (--threads_ == 0) idle_.signalAll();
  // A thread of the pool's own takes the task in turn; with none left the
  // task would wait for ever, so the caller hears it was not taken. Never
  // run it here: the caller may be a thread that must not block.
  if (threads_ > 0) return true;
  queue_.pop_back();
  return false;
}

bool OnDemandPool::stop(std::chrono::milliseconds limit) {
  MutexLock lock(mutex_);
  stopped_ = true;
  closing_ = true;
  hasWork_.signalAll();
  return idle_.waitFor(mutex_, limit, [this]() REQUIRES(mutex_) { return threads_ == 0 && queue_.empty(); });
}

void OnDemandPool::drain() {
  for (;;) {
    std::function<void()> task;
    {
      MutexLock lock(mutex_);
      if (queue_.empty() && !closing_) {
        ++lingering_;
        idle_.signalAll();  // one thread fewer at work
        hasWork_.waitFor(mutex_, linger_, [this]() REQUIRES(mutex_) { return !queue_.empty() || closing_; });
        --lingering_;
      }
      if (queue_.empty()) {
        --threads_;
        idle_.signalAll();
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

void OnDemandPool::waitForTasks() {
  MutexLock lock(mutex_);
  idle_.wait(mutex_, [this]() REQUIRES(mutex_) { return threads_ == lingering_ && queue_.empty(); });
}

int OnDemandPool::threads() {
  MutexLock lock(mutex_);
  return threads_;
}

}  // namespace vistrel
