// The stage engine's clock: a thread that every 18 ms keeps an optical stage
// on the cursor and, with the double-tap switch on, toggles the stage when
// Control is pressed twice within 350 ms.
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

// One pass of the watcher after its sleep: copies the state, ticks the
// optical stage, and with the switch on polls Control and toggles the stage
// on a double tap. The clock is a parameter so tests can drive it.
void runWatcherPass(DoubleTapDetector& detector, const std::function<WatcherClock::time_point()>& now)
    EXCLUDES(g_windowMoveMutex, g_magnifierPushMutex, g_stage.mutex);

// Starts the watcher thread and returns at once.
void startDoubleTapCtrlWatcher();

// Stops the watcher thread and waits for its pass in progress, if any, to
// end. Shutdown calls it so no tick can follow the magnifier's reset.
void stopDoubleTapCtrlWatcher();

}  // namespace vistrel
