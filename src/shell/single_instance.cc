#include "src/shell/single_instance.h"

#include <chrono>
#include <thread>

#include "src/platform/platform.h"
#include "src/platform/window_messages.h"
#include "src/shell/hidden_window.h"

namespace vistrel {

bool claimSingleInstance() {
  Platform& os = platform();
  bool alreadyRunning = false;
  if (!os.CreateMutexW(kSingleInstanceMutex, &alreadyRunning) || !alreadyRunning) return true;
  // The first instance takes the mutex a moment before its window exists.
  for (int attempt = 0; attempt < 40; ++attempt) {
    if (windowHandle first = os.FindWindowW(kHiddenWindowClass)) {
      os.PostMessageW(first, kOpenControlPageMessage, 0, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace vistrel
