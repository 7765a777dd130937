// The magnified view: one thread that owns the full-screen magnifier for the
// life of the program. It calls MagInitialize, makes every magnifier call
// (the magnifier accepts calls only from the thread that initialised it) and
// calls MagUninitialize last. While an optical stage is on it recomputes the
// view every 18 ms, so the view pans after the cursor; with no optical stage
// it sleeps until asked for something.
//
// Nothing else runs on the view thread, and it takes only the StageState
// mutex (to copy the stage) and its own request lock, neither of which any
// thread holds across a Windows call, a file or a process: a window that
// stops answering, a slow disk or a starting process never freezes the view.
//
// Other threads hand it requests and never wait for them. Requests apply in
// order; the end of a stage queues its reset while it clears magActive under
// the StageState mutex, so a tick computed before the reset is pushed before
// it, and none computed after it finds the stage on: a restored screen stays
// unmagnified.
#pragma once

#include <chrono>

#include "src/platform/types.h"
#include "src/stage/stage_state.h"

namespace vistrel {

inline constexpr std::chrono::milliseconds kViewTickPeriod{18};

// Starts the view thread and waits for its MagInitialize; returns whether the
// magnifier is ready (the caller stores it in g_stage.magReady).
bool startViewThread() EXCLUDES(g_stage.mutex);

// Applies what is queued (shutdown queues the unmagnified screen first),
// calls MagUninitialize if the magnifier was ready and waits for the thread
// to end. Later requests are dropped.
void stopViewThread() EXCLUDES(g_stage.mutex);

// Requests; any thread, never waiting. Without a view thread (see
// initializeViewOnThisThread) they run at once on the caller.
void viewSetColorEffect(const magColorEffect& effect);
// Factor 1 at 0, 0 and the identity matrix.
void viewReset();
// Recomputes the transform now rather than at the next tick (a new stage or
// zoom), then keeps ticking while the stage is on.
void viewRefresh() EXCLUDES(g_stage.mutex);

// Tests and benchmarks: no view thread; the calling thread initialises the
// magnifier and every request runs at once on the thread that makes it.
bool initializeViewOnThisThread();
// Blocks until every request made so far has been applied and the thread
// waits again. Tests only.
void waitForViewIdleForTesting();
// Stops any view thread and forgets everything. Tests only.
void resetViewForTesting();

}  // namespace vistrel
