/*
 * Both claims wait on one condition variable until the shared set holds none of their windows,
 * insert theirs under the same lock, and erase them on destruction.
 */
#include "src/app/stage/window_claims.h"

namespace vistrel {
namespace {

void release(StageRecord& record, const std::vector<windowHandle>& windows) EXCLUDES(record.mutex) {
  MutexLock lock(record.mutex);
  for (windowHandle window : windows) record.claimedWindows.erase(window);
  // Waiters want different windows, so waking just one could leave the freed window's waiter
  // asleep.
  record.windowReleased.signalAll();
}

}  // namespace

WindowClaim::WindowClaim(StageRecord& record, windowHandle window) : record_(record), windows_{window} {
  MutexLock lock(record.mutex);
  record.windowReleased.wait(record.mutex,
                             [&]() REQUIRES(record.mutex) { return !record.claimedWindows.count(window); });
  record.claimedWindows.insert(window);
}

WindowClaim::~WindowClaim() { release(record_, windows_); }

SavedWindowsClaim::SavedWindowsClaim(StageRecord& record) : record_(record) {
  MutexLock lock(record.mutex);
  // Nothing is claimed until every saved window is free, so this object holds no claims while
  // waiting; an empty record passes at once.
  record.windowReleased.wait(record.mutex, [&]() REQUIRES(record.mutex) {
    for (const auto& entry : record.savedRects) {
      if (record.claimedWindows.count(entry.first)) return false;
    }
    return true;
  });
  saved_ = record.savedRects;
  for (const auto& entry : saved_) record.claimedWindows.insert(entry.first);
}

void SavedWindowsClaim::done(windowHandle window) {
  MutexLock lock(record_.mutex);
  record_.savedRects.erase(window);
}

SavedWindowsClaim::~SavedWindowsClaim() {
  std::vector<windowHandle> windows;
  // Read from the copy: done() may have erased record entries whose claims are still held.
  for (const auto& entry : saved_) windows.push_back(entry.first);
  release(record_, windows);
}

}  // namespace vistrel
