#include "src/main/crash_handlers.h"

#include <atomic>
#include <cstdlib>
#include <exception>

namespace vistrel {
namespace {

std::atomic<App*> g_app{nullptr};

[[noreturn]] void onTerminate() {
  putBackAfterCrash();
  std::abort();
}

}  // namespace

void putBackAfterCrash() {
  if (App* app = g_app.exchange(nullptr)) app->putBackAfterCrash(kCrashPutBackLimit);
}

void installCrashHandlers(App& app, System& system) {
  g_app.store(&app);
  std::set_terminate(&onTerminate);
  system.onUnhandledException(&putBackAfterCrash);
}

void removeCrashHandlers() { g_app.store(nullptr); }

}  // namespace vistrel
