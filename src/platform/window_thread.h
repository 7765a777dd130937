// The one way to run work on the window thread, the thread that owns the
// hidden window. Hotkey registration (and, today, the magnifier) accept calls
// only from their owning thread, while commands arrive on the watcher and the
// control server's threads as well.
#pragma once

#include <functional>

#include "src/platform/types.h"

namespace vistrel {

using WindowTask = std::function<void()>;

// Any thread: queues task to run on the window thread, after every task
// queued before it, and returns at once without waiting for it. One
// kRunWindowTasksMessage is posted per batch. Until a window is attached the
// tasks wait in the queue.
void runOnWindowThread(WindowTask task);

// Window thread: tasks are handed to this window from now on; those already
// queued run at once.
void attachWindowThread(windowHandle window);

// Window thread: runs the queued tasks in order. The window procedure calls
// it on kRunWindowTasksMessage. A task may queue another; that one runs on
// the next message.
void runWindowThreadTasks();

// True on the thread that attached the window.
bool onWindowThread();

// Forgets the window and drops anything queued. Tests only.
void resetWindowThreadForTesting();

}  // namespace vistrel
