// The double-tap watcher: with the double-tap switch on, a thread polls
// Control every 18 ms and toggles the stage when it is pressed twice within
// 350 ms. With the switch off there is no such thread. It is not the view's
// clock (view.h): a toggle it starts may move a window, and that never
// delays the view.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "src/stage/stage_state.h"

namespace vistrel {

using WatcherClock = std::chrono::steady_clock;

inline constexpr std::chrono::milliseconds kWatcherPeriod{18};
inline constexpr std::chrono::milliseconds kDoubleTapWindow{350};

// Recognises a double tap from polls of the Control key. A press is a poll
// that sees the key down after one that saw it up; a held key is one press.
// Used by the watcher thread alone.
class DoubleTapDetector {
 public:
  // Returns true iff this poll's press completes a double tap. now() is read
  // only when the poll sees a press.
  bool poll(bool controlDown, const std::function<WatcherClock::time_point()>& now);

 private:
  bool wasDown_ = false;
  std::optional<WatcherClock::time_point> lastTap_;
};

// One pass of the watcher after its sleep: copies the state and, with the
// switch on, polls Control and toggles the stage on a double tap. The clock
// is a parameter so tests can drive it.
void runWatcherPass(DoubleTapDetector& detector, const std::function<WatcherClock::time_point()>& now)
    EXCLUDES(g_stage.mutex);

// Start-up: from now on the watcher runs while the switch is on. Starts
// its thread if the switch is on and returns at once.
void startDoubleTapCtrlWatcher() EXCLUDES(g_stage.mutex);

// Any thread, after config.DoubleTapCtrl changed: the watcher starts
// polling at once, or stops and its thread ends.
void notifyDoubleTapSwitchChanged() EXCLUDES(g_stage.mutex);

// Stops the watcher and waits for its thread, and so for its pass in
// progress, to end. Shutdown calls it so no toggle can follow the
// magnifier's reset.
void stopDoubleTapCtrlWatcher();

// Whether a watcher thread is alive.
bool doubleTapWatcherRunning();

}  // namespace vistrel
