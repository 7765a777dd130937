// Runs tasks on at most a set number of threads, which exist only while
// there is work: the first task starts a thread, and a thread ends once it
// has found nothing to run for `linger`. An idle program keeps no thread for
// work that comes seldom (each thread it keeps costs memory), a burst of
// tasks reuses the threads it started, and a flood of tasks queues instead
// of starting a thread each. It is the program's one kind of background
// execution: commands, API actions and speech each run on a pool.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <utility>

#include "src/base/mutex.h"
#include "src/base/thread_annotations.h"

namespace vistrel {

class OnDemandPool {
 public:
  // Starts a thread that runs the function; false when none could be had.
  using ThreadStarter = std::function<bool(std::function<void()>)>;
  static bool startDetachedThread(std::function<void()> run);

  OnDemandPool(int maxThreads, std::chrono::milliseconds linger, ThreadStarter starter = &startDetachedThread)
      : maxThreads_(maxThreads), linger_(linger), starter_(std::move(starter)) {}
  // Waits for every task posted so far to finish; lingering threads end at once.
  ~OnDemandPool();
  OnDemandPool(const OnDemandPool&) = delete;
  OnDemandPool& operator=(const OnDemandPool&) = delete;

  // Any thread; returns at once. Tasks start in the order they are posted.
  // False, with the task dropped, when it could not be queued: the pool is
  // stopping, or it needs a thread, none could be started and no thread of
  // its own is left to take the task in turn.
  [[nodiscard]] bool post(std::function<void()> task) EXCLUDES(mutex_);

  // Takes no more tasks and waits up to `limit` for those queued or running
  // to finish; true iff they all did. A task that outlives the limit (one
  // waiting for a window that stopped answering) is left to finish alone.
  bool stop(std::chrono::milliseconds limit) EXCLUDES(mutex_);

  // Blocks until the queue is empty and no thread is left (lingering
  // threads included).
  void waitIdle() EXCLUDES(mutex_);
  // Blocks until every task posted so far has finished; lingering threads
  // may remain.
  void waitForTasks() EXCLUDES(mutex_);

  // Threads alive now.
  int threads() EXCLUDES(mutex_);

 private:
  void drain() EXCLUDES(mutex_);

  const int maxThreads_;
  const std::chrono::milliseconds linger_;
  const ThreadStarter starter_;
  Mutex mutex_;
  CondVar idle_;     // no thread left, or no thread busy
  CondVar hasWork_;  // a task queued, or the pool is going
  std::deque<std::function<void()>> queue_ GUARDED_BY(mutex_);
  int threads_ GUARDED_BY(mutex_) = 0;
  int lingering_ GUARDED_BY(mutex_) = 0;  // threads waiting for a task
  bool closing_ GUARDED_BY(mutex_) = false;
  bool stopped_ GUARDED_BY(mutex_) = false;  // takes no more tasks
};

}  // namespace vistrel
