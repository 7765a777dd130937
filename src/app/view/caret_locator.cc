#include "src/app/view/caret_locator.h"

#include "src/base/mutex.h"

namespace vistrel {

using SteadyClock = std::chrono::steady_clock;

// The answers so far, written by the calls.
struct CaretLocator::Answers {
  Mutex mutex;
  std::uint64_t asked GUARDED_BY(mutex) = 0;         // the newest question's number
  std::uint64_t answeredUpTo GUARDED_BY(mutex) = 0;  // the number the answer is for
  std::optional<rect> answer GUARDED_BY(mutex);
  SteadyClock::time_point unansweredSince GUARDED_BY(mutex);
  std::uint64_t answers GUARDED_BY(mutex) = 0;
  std::function<void()> heard GUARDED_BY(mutex);

  void record(std::uint64_t number, std::optional<rect> location) EXCLUDES(mutex) {
    MutexLock lock(mutex);
    if (number <= answeredUpTo) return;
    answeredUpTo = number;
    answer = location;
    ++answers;
    if (heard) heard();
  }
};

// One thread at most (no call is left behind for another): a hung program
// holds the questions after it, and current() tells the view so.
CaretLocator::CaretLocator(Desktop& desktop)
    : desktop_(desktop),
      answers_(std::make_shared<Answers>()),
      worker_({.answerLimit = kAnswerLimit, .maxLeftBehind = 0, .linger = kLinger, .stopWait = kStopWait}) {}

CaretLocator::~CaretLocator() {
  MutexLock lock(answers_->mutex);
  answers_->heard = nullptr;
}

void CaretLocator::ask(const Question& question) {
  Answers& a = *answers_;
  MutexLock lock(a.mutex);
  if (a.answeredUpTo == a.asked) a.unansweredSince = SteadyClock::now();
  std::uint64_t number = ++a.asked;
  // Posted under the lock, so the worker's newest question is this one.
  worker_.post([&desktop = desktop_, answers = answers_, question, number] {
    rect location;
    bool found = desktop.accessibleLocation(question.window, question.idObject, question.idChild, &location);
    answers->record(number, found ? std::optional<rect>(location) : std::nullopt);
  });
}

void CaretLocator::forget() {
  Answers& a = *answers_;
  MutexLock lock(a.mutex);
  worker_.withdraw();
  a.answeredUpTo = a.asked;
  a.answer.reset();
}

std::optional<rect> CaretLocator::current() {
  Answers& a = *answers_;
  MutexLock lock(a.mutex);
  if (a.answeredUpTo == a.asked || SteadyClock::now() - a.unansweredSince < kAnswerLimit) return a.answer;
  return std::nullopt;
}

std::uint64_t CaretLocator::answers() {
  Answers& a = *answers_;
  MutexLock lock(a.mutex);
  return a.answers;
}

void CaretLocator::setAnswerListener(std::function<void()> heard) {
  Answers& a = *answers_;
  MutexLock lock(a.mutex);
  a.heard = std::move(heard);
}

}  // namespace vistrel
