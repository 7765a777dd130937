#include "src/ui/single_instance.h"

#include <chrono>
#include <thread>

#include "src/ui/hidden_window.h"
#include "src/ui/window_messages.h"

namespace vistrel {

InstanceClaim claimSingleInstance(Shell& os) {
  bool alreadyRunning = false;
  if (!present(os.CreateMutexW(kSingleInstanceMutex, &alreadyRunning)) || !alreadyRunning) return InstanceClaim::kFirst;
  // The first instance takes the mutex a moment before its window exists.
  for (int attempt = 0; attempt < 40; ++attempt) {
    if (windowHandle first = os.FindWindowW(kHiddenWindowClass); present(first)) {
      os.PostMessageW(first, kOpenControlPageMessage, 0, 0);
      return InstanceClaim::kAnotherRuns;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return InstanceClaim::kHeldByNoWindow;
}

}  // namespace vistrel
