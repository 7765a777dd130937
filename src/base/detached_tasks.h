// Short tasks, each on a thread of its own that nobody joins, counted so
// that tests can wait for them to finish.
#pragma once

#include <functional>
#include <thread>
#include <utility>

#include "src/base/mutex.h"

namespace vistrel {

class DetachedTasks {
 public:
  // Starts task on a new thread and returns at once.
  void start(std::function<void()> task) EXCLUDES(mutex_) {
    {
      MutexLock lock(mutex_);
      ++running_;
    }
    std::thread([this, task = std::move(task)] {
      task();
      MutexLock lock(mutex_);
      if (--running_ == 0) idle_.signalAll();
    }).detach();
  }

  // Blocks until every task started so far has finished.
  void waitIdle() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    idle_.wait(mutex_, [this]() REQUIRES(mutex_) { return running_ == 0; });
  }

 private:
  Mutex mutex_;
  CondVar idle_;
  int running_ GUARDED_BY(mutex_) = 0;
};

}  // namespace vistrel
