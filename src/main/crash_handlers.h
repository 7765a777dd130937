// What a crash does before the process ends: an unhandled exception or
// std::terminate puts the screen and the natively staged windows back
// (App::putBackAfterCrash), then the process ends as it would have.
#pragma once

#include <chrono>
#include <cstdint>

#include "src/app/app.h"
#include "src/os/system.h"

namespace vistrel {

inline constexpr std::chrono::seconds kCrashPutBackLimit{3};

// For the life of a run; removeCrashHandlers before the App goes.
void installCrashHandlers(App& app, System& system);
void removeCrashHandlers();
// What both handlers do: once, whichever comes first (std::terminate gives
// no exception code: 0).
void putBackAfterCrash(std::uint32_t exceptionCode);

}  // namespace vistrel
