// Where a caret a program draws itself is, asked of that program through
// the caret's accessible object (AccessibleObjectFromEvent, then
// accLocation). Each question is a call into the other program: Active
// Accessibility sends WM_GETOBJECT to its window ("How WM_GETOBJECT
// Works"), and a program that has stopped answering holds the caller for as
// long as it stays hung. So the calls are made on a thread of the
// locator's own, and whoever asks only ever looks at the last answer: the
// view thread never waits for another program.
//
// The thread owns no window and pumps no messages, so it joins COM's
// multithreaded apartment (the Desktop does that on the first call). It
// starts at the first question and ends after kLinger without one. Only the
// newest question counts: questions asked while a call is under way replace
// each other, and an answer to an older one is dropped.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "src/base/latest_only_worker.h"
#include "src/base/win_types.h"
#include "src/os/desktop.h"

namespace vistrel {

class CaretLocator {
 public:
  struct Question {
    windowHandle window{};
    std::int32_t idObject = 0;
    std::int32_t idChild = 0;
  };
  // How long a question may go unanswered before the caret counts as
  // unknown rather than where it was last found.
  static constexpr std::chrono::milliseconds kAnswerLimit{150};
  // How long the thread waits for another question before it ends.
  static constexpr std::chrono::seconds kLinger{5};
  // How long destruction waits for a call under way before leaving it to
  // finish on its own.
  static constexpr std::chrono::seconds kStopWait{1};

  // The Desktop must outlive any call under way (it lives as long as the
  // process on Windows).
  explicit CaretLocator(Desktop& desktop);
  ~CaretLocator();
  CaretLocator(const CaretLocator&) = delete;
  CaretLocator& operator=(const CaretLocator&) = delete;

  // Any thread; never waits.
  void ask(const Question& question);
  // The caret is gone (the focus moved): the answers so far, and one to a
  // question under way, no longer count.
  void forget();
  // The answer to the newest question; while that one is under way, the
  // previous answer, for at most kAnswerLimit; nothing when the caret was
  // not found or the answer is late.
  std::optional<rect> current();
  // How many answers have arrived: a change means current() may have too.
  std::uint64_t answers();
  // Told on the locator's thread after each answer, with its lock held: it
  // must only take note. Cleared when the locator goes.
  void setAnswerListener(std::function<void()> heard);

 private:
  struct Answers;

  Desktop& desktop_;
  std::shared_ptr<Answers> answers_;  // shared with the calls, which may outlive the locator
  LatestOnlyWorker worker_;           // its destruction waits kStopWait for a call under way
};

}  // namespace vistrel
