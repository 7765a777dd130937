// The program's lock: std::mutex with the annotations clang's thread-safety
// analysis checks, so every GUARDED_BY, REQUIRES and EXCLUDES is enforced at
// compile time in the clang build. Every lock in the program is a Mutex.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "src/base/thread_annotations.h"

namespace vistrel {

class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() ACQUIRE() { mutex_.lock(); }
  void unlock() RELEASE() { mutex_.unlock(); }

 private:
  friend class CondVar;
  std::mutex mutex_;
};

// Holds a Mutex for its scope.
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
  ~MutexLock() RELEASE() { mutex_.unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex& mutex_;
};

// A condition variable over a Mutex the caller holds.
class CondVar {
 public:
  void signalAll() { cv_.notify_all(); }
  void signalOne() { cv_.notify_one(); }

  // Waits until done() is true; the mutex is held whenever done() runs.
  template <typename Done>
  void wait(Mutex& mutex, Done done) REQUIRES(mutex) {
    std::unique_lock lock(mutex.mutex_, std::adopt_lock);
    cv_.wait(lock, done);
    lock.release();
  }

  // Waits once, for a signal or at most timeout; may return early, so
  // callers wait in a loop that checks what they wait for.
  template <typename Rep, typename Period>
  void waitOnceFor(Mutex& mutex, std::chrono::duration<Rep, Period> timeout) REQUIRES(mutex) {
    std::unique_lock lock(mutex.mutex_, std::adopt_lock);
    cv_.wait_for(lock, timeout);
    lock.release();
  }
  void waitOnce(Mutex& mutex) REQUIRES(mutex) {
    std::unique_lock lock(mutex.mutex_, std::adopt_lock);
    cv_.wait(lock);
    lock.release();
  }

  // Waits until done() is true or timeout has passed; returns done().
  template <typename Rep, typename Period, typename Done>
  bool waitFor(Mutex& mutex, std::chrono::duration<Rep, Period> timeout, Done done) REQUIRES(mutex) {
    std::unique_lock lock(mutex.mutex_, std::adopt_lock);
    bool result = cv_.wait_for(lock, timeout, done);
    lock.release();
    return result;
  }

 private:
  std::condition_variable cv_;
};

}  // namespace vistrel
