/*
 * Hands out the platform set through setPlatform, or else the build's default; release and acquire
 * ordering make its construction visible to readers.
 */
#include "src/platform/platform.h"

#include <atomic>

namespace vistrel {

namespace {
std::atomic<Platform*> g_override{nullptr};
}  // namespace

Platform& platform() {
  Platform* chosen = g_override.load(std::memory_order_acquire);
  return chosen ? *chosen : defaultPlatform();
}

void setPlatform(Platform* replacement) { g_override.store(replacement, std::memory_order_release); }

}  // namespace vistrel
