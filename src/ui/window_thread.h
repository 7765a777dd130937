// The one way to run work on the window thread, the thread that owns the
// hidden window. Hotkey registration accepts calls only from the window's
// own thread, while commands arrive on the watcher, the workers and the
// control server's threads as well.
#pragma once

#include <deque>
#include <functional>
#include <thread>

#include "src/base/mutex.h"
#include "src/base/win_types.h"
#include "src/os/shell.h"

namespace vistrel {

using WindowTask = std::function<void()>;

class WindowThread {
 public:
  explicit WindowThread(Shell& shell) : shell_(shell) {}

  // Any thread: queues task to run on the window thread, after every task
  // queued before it, and returns at once without waiting for it. One
  // kRunWindowTasksMessage is posted per batch. Until a window is attached
  // the tasks wait in the queue.
  void post(WindowTask task) EXCLUDES(mutex_);

  // Window thread: tasks are handed to this window from now on; those
  // already queued run at once.
  void attach(windowHandle window) EXCLUDES(mutex_);

  // Window thread: runs the queued tasks in order. The window procedure
  // calls it on kRunWindowTasksMessage. A task may queue another; that one
  // runs on the next message.
  void runTasks() EXCLUDES(mutex_);

  // True on the thread that attached the window.
  bool onWindowThread() EXCLUDES(mutex_);

 private:
  void postLocked() REQUIRES(mutex_);

  Shell& shell_;
  Mutex mutex_;
  std::deque<WindowTask> tasks_ GUARDED_BY(mutex_);
  windowHandle window_ GUARDED_BY(mutex_){};
  std::thread::id thread_ GUARDED_BY(mutex_);
  bool posted_ GUARDED_BY(mutex_) = false;  // a message is on its way
};

}  // namespace vistrel
