// The one way to the full-screen magnifier. It is reported to accept calls
// only from the thread that called MagInitialize, while stage operations run
// on the window thread, the watcher and the control server's threads. Calls
// made on the initialising thread run at once; calls made elsewhere are
// queued in order (a transform replacing a transform queued just before it)
// and the window thread (window_thread.h), which initialised the magnifier,
// runs them. A caller never waits for the window thread.
#pragma once

#include <cstdint>

#include "src/platform/types.h"

namespace vistrel {

// Calls MagInitialize on this thread, which becomes the magnifier's thread.
// Returns true iff the magnifier is ready.
bool magnifierInitialize();

// MagUninitialize. Calls other threads queued since this thread's last call,
// and any made afterwards, are dropped. Magnifier's thread only.
void magnifierUninitialize();

// Results are not reported: the magnifier keeps the last call that reached it.
void magnifierSetTransform(float factor, std::int32_t xOffset, std::int32_t yOffset);
void magnifierSetColorEffect(const magColorEffect& effect);

// Runs the queued calls in order. Magnifier's thread only (a window-thread
// task calls it).
void magnifierDrain();

// Forgets the thread, the window and anything queued. Tests only.
void magnifierResetForTesting();

}  // namespace vistrel
