#include "src/ui/single_instance.h"

#include <chrono>
#include <thread>

#include "src/ui/hidden_window.h"
#include "src/ui/window_messages.h"

namespace vistrel {

InstanceClaim claimSingleInstance(Shell& os, std::chrono::milliseconds readyLimit, SecondStartAsks asks) {
  bool alreadyRunning = false;
  if (!present(os.CreateMutexW(kSingleInstanceMutex, &alreadyRunning)) || !alreadyRunning) return InstanceClaim::kFirst;
  // The first instance takes the mutex before it starts the magnifier and
  // reads its journal; its window, made once that is done, says it is ready.
  auto deadline = std::chrono::steady_clock::now() + readyLimit;
  for (;;) {
    if (windowHandle first = os.FindWindowW(kHiddenWindowClass); present(first)) {
      if (asks == SecondStartAsks::kOpenPage) os.PostMessageW(first, kOpenControlPageMessage, 0, 0);
      return InstanceClaim::kAnotherRuns;
    }
    if (std::chrono::steady_clock::now() >= deadline) return InstanceClaim::kHeldByNoWindow;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace vistrel
