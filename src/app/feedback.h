// What a person is told after a command: the status line (the status reply
// and the control page show it) and, with spoken cues on, a short cue
// spoken aloud. The two may differ in wording: the line is read, the cue
// heard. Any thread, no lock held.
#pragma once

#include <string>

#include "src/app/settings/settings_store.h"
#include "src/app/speech/speech.h"
#include "src/app/status_board.h"

namespace vistrel {

class Feedback {
 public:
  Feedback(StatusBoard& status, Speech& speech, SettingsStore& settings)
      : status_(status), speech_(speech), settings_(settings) {}

  // Shows `shown` and, with spoken cues on, speaks `spoken`.
  void tell(std::string shown, const std::string& spoken) {
    show(std::move(shown));
    cue(spoken);
  }
  void tell(const std::string& both) { tell(both, both); }
  // The status line alone, for a command whose cue comes once its work is
  // done.
  void show(std::string shown) { status_.say(std::move(shown)); }
  // show() in two steps (StatusBoard::sayUntold, tell): the line under the
  // caller's lock, the listener after it.
  void showUntold(std::string shown) { status_.sayUntold(std::move(shown)); }
  void tellShown() { status_.tell(); }
  // The cue alone, with spoken cues on.
  void cue(const std::string& spoken) {
    if (settings_.config().spokenCues) speech_.speakAsync(spoken);
  }
  // Spoken whatever the spoken-cue switch says: a profile switch tells what
  // it turned on, spoken cues among them.
  void announce(const std::string& spoken) { speech_.speakAsync(spoken); }

 private:
  StatusBoard& status_;
  Speech& speech_;
  SettingsStore& settings_;
};

}  // namespace vistrel
