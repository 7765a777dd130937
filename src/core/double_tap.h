// Recognising a double tap of Control from polls of the key. Pure but for
// the state it keeps between polls.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace vistrel {

using WatcherClock = std::chrono::steady_clock;

inline constexpr std::chrono::milliseconds kWatcherPeriod{18};
inline constexpr std::chrono::milliseconds kDoubleTapWindow{350};

// A press is a poll that sees the key down after one that saw it up; a held
// key is one press. Two presses within kDoubleTapWindow are a double tap.
class DoubleTapDetector {
 public:
  // Returns true iff this poll's press completes a double tap. now() is read
  // only when the poll sees a press.
  bool poll(bool controlDown, const std::function<WatcherClock::time_point()>& now);

 private:
  bool wasDown_ = false;
  std::optional<WatcherClock::time_point> lastTap_;
};

}  // namespace vistrel
