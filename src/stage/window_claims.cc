/*
 * Lets one thread at a time move a given window, by listing claimed windows in
 * g_stage.claimedWindows. Constructors wait until the windows they want are free, and destructors
 * free them and wake the waiters, so a claim lasts as long as its object.
 */
#include "src/stage/window_claims.h"

namespace vistrel {
namespace {

void release(const std::vector<windowHandle>& windows) EXCLUDES(g_stage.mutex) {
  MutexLock lock(g_stage.mutex);
  for (windowHandle window : windows) g_stage.claimedWindows.erase(window);
  g_stage.windowReleased.signalAll();
}

}  // namespace

WindowClaim::WindowClaim(windowHandle window) : windows_{window} {
  MutexLock lock(g_stage.mutex);
  g_stage.windowReleased.wait(g_stage.mutex,
                              [window]() REQUIRES(g_stage.mutex) { return !g_stage.claimedWindows.count(window); });
  g_stage.claimedWindows.insert(window);
}

WindowClaim::~WindowClaim() { release(windows_); }

SavedWindowsClaim::SavedWindowsClaim() {
  MutexLock lock(g_stage.mutex);
  g_stage.windowReleased.wait(g_stage.mutex, []() REQUIRES(g_stage.mutex) {
    for (const auto& entry : g_stage.savedRects) {
      if (g_stage.claimedWindows.count(entry.first)) return false;
    }
    return true;
  });
  // Emptying savedRects and claiming its windows in one hold of the mutex means that a second
  // restore finds none of these rectangles left to apply.
  saved_.swap(g_stage.savedRects);
  for (const auto& entry : saved_) g_stage.claimedWindows.insert(entry.first);
}

SavedWindowsClaim::~SavedWindowsClaim() {
  std::vector<windowHandle> windows;
  for (const auto& entry : saved_) windows.push_back(entry.first);
  release(windows);
}

}  // namespace vistrel
