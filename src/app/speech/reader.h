// What UI Automation says of the element under a point or of the focused
// one, asked on threads of the reader's own. Each question is a call into
// another program (UI Automation calls its provider there), and a program
// that has stopped answering holds the call until UI Automation gives up on
// it, or longer. So whoever asks waits at most kAnswerLimit; a call that
// takes longer is left to finish on its own thread, its answer dropped, and
// the next question gets a thread of its own (at most kMaxLeftBehind are
// left behind at once).
//
// The threads own no window and pump no messages, so they join COM's
// multithreaded apartment (the Desktop does that at the first call). One
// ends after kLinger without a question. Only the newest question counts:
// one that waits is replaced by the next, and its asker told so.
#pragma once

#include <chrono>
#include <cstdint>

#include "src/base/accessible_reading.h"
#include "src/base/latest_only_worker.h"
#include "src/base/win_types.h"
#include "src/os/desktop.h"

namespace vistrel {

class Reader {
 public:
  static constexpr std::chrono::milliseconds kAnswerLimit{3000};
  static constexpr int kMaxLeftBehind = 2;
  static constexpr std::chrono::seconds kLinger{5};
  // How long destruction waits for calls under way before leaving them.
  static constexpr std::chrono::seconds kStopWait{1};

  // kAnswered, kNotAnswering (no answer within kAnswerLimit), kReplaced
  // (a newer question came first) or kStopped (the program is ending).
  using Outcome = LatestOnlyWorker::Outcome;
  struct Answer {
    Outcome outcome = Outcome::kNotAnswering;
    bool found = false;  // an element answered
    AccessibleReading reading;
  };

  // The Desktop must outlive any call under way (it lives as long as the
  // process on Windows).
  // A shorter answer limit serves tests.
  explicit Reader(Desktop& desktop, std::chrono::milliseconds answerLimit = kAnswerLimit);
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Any thread but the reader's; waits at most the answer limit.
  Answer read(AccessibleRead what, point at, std::int32_t limit);
  // Shutdown: whoever waits returns at once, and no question is taken.
  void stop() { worker_.stop(); }

 private:
  Desktop& desktop_;
  LatestOnlyWorker worker_;  // its destruction waits kStopWait for calls under way
};

}  // namespace vistrel
