// Recognising a double tap of Control from polls of the keyboard. Pure but
// for the state it keeps between polls.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace vistrel {

using WatcherClock = std::chrono::steady_clock;

inline constexpr std::chrono::milliseconds kWatcherPeriod{18};
inline constexpr std::chrono::milliseconds kDoubleTapWindow{350};

// A tap is Control pressed and released within kDoubleTapWindow with no
// other key or mouse button seen down meanwhile; a held key is one press. A
// double tap is two taps whose presses are within kDoubleTapWindow of each
// other with nothing else pressed between them, and it is recognised as the
// second tap is released: Ctrl+C then Ctrl+V, or Ctrl+Z twice, is ordinary
// editing, and the second press alone cannot tell a tap from a shortcut.
class DoubleTapDetector {
 public:
  // Whether the next poll must say if another key is down: only while
  // Control is down or a tap waits for its pair, so an idle poll reads one
  // key.
  bool watchingOtherKeys() const { return controlWasDown_ || firstTap_.has_value(); }

  // Returns true iff this poll completes a double tap. `otherDown` is read
  // only while watchingOtherKeys() said so before the poll or Control is
  // down in it. now() is read only when Control goes down or up, or while a
  // tap waits for its pair.
  bool poll(bool controlDown, bool otherDown, const std::function<WatcherClock::time_point()>& now);

 private:
  void forget();

  bool controlWasDown_ = false;
  // The press under way: when it began, whether it is still clean, and
  // whether it is the second of a pair.
  WatcherClock::time_point pressed_{};
  bool pressClean_ = false;
  bool secondPress_ = false;
  // A clean first tap waiting for its pair: when it was pressed.
  std::optional<WatcherClock::time_point> firstTap_;
};

}  // namespace vistrel
