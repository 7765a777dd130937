// The last thing the program did, in words ("Ready", "Restored", "Zoom
// 2.0x"): what the status reply and the control page show.
#pragma once

#include <functional>
#include <string>

#include "src/base/mutex.h"

namespace vistrel {

class StatusBoard {
 public:
  // Called after each message, with no lock held; set before any thread
  // says anything.
  void setListener(std::function<void()> listener) { listener_ = std::move(listener); }
  void say(std::string message) EXCLUDES(mutex_) {
    {
      MutexLock lock(mutex_);
      lastMessage_ = std::move(message);
    }
    if (listener_) listener_();
  }
  // As say, in two steps: the message, for a caller that holds a lock of
  // its own so that the message changes with what it guards, then (with
  // that lock released) the listener.
  void sayUntold(std::string message) EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    lastMessage_ = std::move(message);
  }
  void tell() {
    if (listener_) listener_();
  }
  std::string lastMessage() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    return lastMessage_;
  }

 private:
  std::function<void()> listener_;
  Mutex mutex_;
  std::string lastMessage_ GUARDED_BY(mutex_) = "Ready";
};

}  // namespace vistrel
