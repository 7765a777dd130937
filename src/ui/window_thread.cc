#include "src/ui/window_thread.h"

#include <utility>

#include "src/ui/window_messages.h"

namespace vistrel {

void WindowThread::post(WindowTask task) {
  MutexLock lock(mutex_);
  tasks_.push_back(std::move(task));
  postLocked();
}

void WindowThread::attach(windowHandle window) {
  {
    MutexLock lock(mutex_);
    window_ = window;
    thread_ = std::this_thread::get_id();
  }
  runTasks();
}

void WindowThread::runTasks() {
  std::deque<WindowTask> batch;
  {
    MutexLock lock(mutex_);
    posted_ = false;
    batch.swap(tasks_);
  }
  // Tasks run with the lock released: they may queue further tasks.
  for (WindowTask& task : batch) task();
}

bool WindowThread::onWindowThread() {
  MutexLock lock(mutex_);
  return present(window_) && thread_ == std::this_thread::get_id();
}

void WindowThread::postLocked() {
  if (!present(window_) || posted_) return;
  posted_ = shell_.PostMessageW(window_, kRunWindowTasksMessage, 0, 0);
}

}  // namespace vistrel
