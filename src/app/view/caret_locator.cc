#include "src/app/view/caret_locator.h"

#include <thread>

#include "src/base/mutex.h"

namespace vistrel {

using SteadyClock = std::chrono::steady_clock;

// Shared with the thread, which may outlive the locator while a call into
// a hung program is under way.
struct CaretLocator::Shared {
  explicit Shared(Desktop& d) : desktop(d) {}

  Desktop& desktop;
  Mutex mutex;
  CondVar changed;
  std::optional<Question> waiting GUARDED_BY(mutex);  // not yet taken by the thread
  std::uint64_t asked GUARDED_BY(mutex) = 0;          // the newest question's number
  std::uint64_t answeredUpTo GUARDED_BY(mutex) = 0;   // the number the answer is for
  std::optional<rect> answer GUARDED_BY(mutex);
  SteadyClock::time_point unansweredSince GUARDED_BY(mutex);
  std::uint64_t answers GUARDED_BY(mutex) = 0;
  std::function<void()> heard GUARDED_BY(mutex);
  bool running GUARDED_BY(mutex) = false;
  bool stopping GUARDED_BY(mutex) = false;
};

CaretLocator::CaretLocator(Desktop& desktop) : shared_(std::make_shared<Shared>(desktop)) {}

CaretLocator::~CaretLocator() {
  Shared& s = *shared_;
  MutexLock lock(s.mutex);
  s.stopping = true;
  s.heard = nullptr;
  s.changed.signalAll();
  // A call into a hung program is left to end on its own: the shared state
  // stays alive with its thread.
  s.changed.waitFor(s.mutex, kStopWait, [&s]() REQUIRES(s.mutex) { return !s.running; });
}

void CaretLocator::ask(const Question& question) {
  Shared& s = *shared_;
  MutexLock lock(s.mutex);
  if (s.answeredUpTo == s.asked) s.unansweredSince = SteadyClock::now();
  s.waiting = question;
  ++s.asked;
  if (s.running) {
    s.changed.signalAll();
    return;
  }
  s.running = true;
  std::thread([shared = shared_] { run(shared); }).detach();
}

void CaretLocator::forget() {
  Shared& s = *shared_;
  MutexLock lock(s.mutex);
  s.waiting.reset();
  s.answeredUpTo = s.asked;
  s.answer.reset();
}

std::optional<rect> CaretLocator::current() {
  Shared& s = *shared_;
  MutexLock lock(s.mutex);
  if (s.answeredUpTo == s.asked || SteadyClock::now() - s.unansweredSince < kAnswerLimit) return s.answer;
  return std::nullopt;
}

std::uint64_t CaretLocator::answers() {
  Shared& s = *shared_;
  MutexLock lock(s.mutex);
  return s.answers;
}

void CaretLocator::setAnswerListener(std::function<void()> heard) {
  Shared& s = *shared_;
  MutexLock lock(s.mutex);
  s.heard = std::move(heard);
}

void CaretLocator::run(const std::shared_ptr<Shared>& shared) {
  Shared& s = *shared;
  s.mutex.lock();
  for (;;) {
    bool asked = s.changed.waitFor(s.mutex, kLinger, [&s]() REQUIRES(s.mutex) { return s.waiting || s.stopping; });
    if (!asked || s.stopping) break;
    Question question = *s.waiting;
    s.waiting.reset();
    std::uint64_t number = s.asked;
    s.mutex.unlock();
    rect location;
    bool found = s.desktop.accessibleLocation(question.window, question.idObject, question.idChild, &location);
    s.mutex.lock();
    if (number > s.answeredUpTo) {
      s.answeredUpTo = number;
      s.answer = found ? std::optional<rect>(location) : std::nullopt;
      ++s.answers;
      if (s.heard) s.heard();
    }
  }
  s.running = false;
  s.changed.signalAll();
  s.mutex.unlock();
}

}  // namespace vistrel
