// The last thing the program did, in words ("Ready", "Restored", "Zoom
// 2.0x"): what the status reply and the control page show.
#pragma once

#include <string>

#include "src/base/mutex.h"

namespace vistrel {

class StatusBoard {
 public:
  void say(std::string message) EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    lastMessage_ = std::move(message);
  }
  std::string lastMessage() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    return lastMessage_;
  }

 private:
  Mutex mutex_;
  std::string lastMessage_ GUARDED_BY(mutex_) = "Ready";
};

}  // namespace vistrel
