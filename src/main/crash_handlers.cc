#include "src/main/crash_handlers.h"

#include <atomic>
#include <cstdlib>
#include <exception>

namespace vistrel {
namespace {

std::atomic<App*> g_app{nullptr};

[[noreturn]] void onTerminate() {
  putBackAfterCrash(0);
  std::abort();
}

}  // namespace

void putBackAfterCrash(std::uint32_t exceptionCode) {
  if (App* app = g_app.exchange(nullptr)) app->putBackAfterCrash(exceptionCode, kCrashPutBackLimit);
}

void installCrashHandlers(App& app, System& system) {
  app.armCrashResponder();  // its thread and events exist before any crash
  g_app.store(&app);
  std::set_terminate(&onTerminate);
  system.onUnhandledException(&putBackAfterCrash);
}

void removeCrashHandlers() { g_app.store(nullptr); }

}  // namespace vistrel
