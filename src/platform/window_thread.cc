/*
 * Lets any thread hand work to the one thread that owns the window. Tasks wait in a single shared
 * queue, and a posted message tells the window's thread to run them. Tasks queued before a window
 * is attached are kept and run during the attach, which must therefore happen on the window's own
 * thread.
 */
#include "src/platform/window_thread.h"

#include <deque>
#include <thread>
#include <utility>

#include "src/base/mutex.h"
#include "src/platform/platform.h"
#include "src/platform/window_messages.h"

namespace vistrel {
namespace {

class WindowTaskQueue {
 public:
  void push(WindowTask task) EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    tasks_.push_back(std::move(task));
    postLocked();
  }

  void attach(windowHandle window) EXCLUDES(mutex_) {
    {
      MutexLock lock(mutex_);
      window_ = window;
      thread_ = std::this_thread::get_id();
    }
    runAll();
  }

  void runAll() EXCLUDES(mutex_) {
    std::deque<WindowTask> batch;
    {
      MutexLock lock(mutex_);
      // Cleared together with taking the batch, so a task pushed from now on posts a new message.
      posted_ = false;
      batch.swap(tasks_);
    }
    // Tasks run with the lock released: they may queue further tasks.
    for (WindowTask& task : batch) task();
  }

  bool isWindowThread() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    return window_ != 0 && thread_ == std::this_thread::get_id();
  }

  void reset() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    tasks_.clear();
    window_ = 0;
    thread_ = {};
    posted_ = false;
  }

 private:
  void postLocked() REQUIRES(mutex_) {
    // One message serves all the tasks queued before it is handled. If posting fails, posted_
    // stays false and the next push tries again.
    if (window_ == 0 || posted_) return;
    posted_ = platform().PostMessageW(window_, kRunWindowTasksMessage, 0, 0);
  }

  Mutex mutex_;
  std::deque<WindowTask> tasks_ GUARDED_BY(mutex_);
  windowHandle window_ GUARDED_BY(mutex_) = 0;
  std::thread::id thread_ GUARDED_BY(mutex_);
  bool posted_ GUARDED_BY(mutex_) = false;  // a message is on its way
};

WindowTaskQueue& queue() {
  static WindowTaskQueue instance;
  return instance;
}

}  // namespace

void runOnWindowThread(WindowTask task) { queue().push(std::move(task)); }
void attachWindowThread(windowHandle window) { queue().attach(window); }
void runWindowThreadTasks() { queue().runAll(); }
bool onWindowThread() { return queue().isWindowThread(); }
void resetWindowThreadForTesting() { queue().reset(); }

}  // namespace vistrel
