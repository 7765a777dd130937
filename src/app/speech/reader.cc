#include "src/app/speech/reader.h"

#include <map>
#include <optional>
#include <thread>

#include "src/base/mutex.h"

namespace vistrel {

using SteadyClock = std::chrono::steady_clock;

namespace {

struct Question {
  AccessibleRead what;
  point at;
  std::int32_t limit;
  std::uint64_t number;
};

}  // namespace

// Shared with the threads, which may outlive the reader while a call into
// a hung program is under way.
struct Reader::Shared {
  Shared(Desktop& d, std::chrono::milliseconds limit) : desktop(d), answerLimit(limit) {}

  Desktop& desktop;
  const std::chrono::milliseconds answerLimit;
  Mutex mutex;
  CondVar changed;
  std::optional<Question> waiting GUARDED_BY(mutex);  // not yet taken by a thread
  std::uint64_t asked GUARDED_BY(mutex) = 0;          // the newest question's number
  std::uint64_t answeredNumber GUARDED_BY(mutex) = 0;
  Answer answer GUARDED_BY(mutex);
  int threads GUARDED_BY(mutex) = 0;
  int nextSerial GUARDED_BY(mutex) = 0;
  std::map<int, SteadyClock::time_point> calls GUARDED_BY(mutex);  // by thread: when its call began
  bool stopping GUARDED_BY(mutex) = false;

  int stuck(SteadyClock::time_point now) REQUIRES(mutex) {
    int count = 0;
    for (const auto& [serial, began] : calls) count += now - began >= answerLimit;
    return count;
  }
};

Reader::Reader(Desktop& desktop, std::chrono::milliseconds answerLimit)
    : shared_(std::make_shared<Shared>(desktop, answerLimit)) {}

void Reader::stop() {
  Shared& s = *shared_;
  MutexLock lock(s.mutex);
  s.stopping = true;
  s.waiting.reset();
  s.changed.signalAll();
}

Reader::~Reader() {
  stop();
  Shared& s = *shared_;
  MutexLock lock(s.mutex);
  // Calls into a hung program are left to end on their own: the shared
  // state stays alive with their threads.
  s.changed.waitFor(s.mutex, kStopWait, [&s]() REQUIRES(s.mutex) { return s.threads == 0; });
}

Reader::Answer Reader::read(AccessibleRead what, point at, std::int32_t limit) {
  Shared& s = *shared_;
  MutexLock lock(s.mutex);
  if (s.stopping) return Answer{Outcome::kStopped, false, {}};
  std::uint64_t number = ++s.asked;
  s.waiting = Question{what, at, limit, number};
  int busy = static_cast<int>(s.calls.size());
  // No thread is free: one that is merely slow takes the question after its
  // call; when every one is stuck, a new thread takes it, unless enough are
  // left behind already (then one of them may yet come back in time).
  if (busy == s.threads && s.stuck(SteadyClock::now()) == busy && busy < kMaxLeftBehind + 1) {
    ++s.threads;
    std::thread([shared = shared_, serial = s.nextSerial++] { run(shared, serial); }).detach();
  }
  s.changed.signalAll();
  s.changed.waitFor(s.mutex, s.answerLimit, [&s, number]() REQUIRES(s.mutex) {
    return s.answeredNumber >= number || s.asked > number || s.stopping;
  });
  if (s.answeredNumber == number) return s.answer;
  if (s.stopping) return Answer{Outcome::kStopped, false, {}};
  if (s.asked > number) return Answer{Outcome::kReplaced, false, {}};
  return {};
}

void Reader::run(const std::shared_ptr<Shared>& shared, int serial) {
  Shared& s = *shared;
  s.mutex.lock();
  for (;;) {
    bool asked = s.changed.waitFor(s.mutex, kLinger, [&s]() REQUIRES(s.mutex) { return s.waiting || s.stopping; });
    if (!asked || s.stopping) break;
    Question question = *s.waiting;
    s.waiting.reset();
    s.calls[serial] = SteadyClock::now();
    s.mutex.unlock();
    Answer answer{Outcome::kAnswered, false, {}};
    answer.found = s.desktop.readAccessible(question.what, question.at, question.limit, &answer.reading);
    s.mutex.lock();
    s.calls.erase(serial);
    if (question.number == s.asked) {
      s.answeredNumber = question.number;
      s.answer = std::move(answer);
      s.changed.signalAll();
    }
  }
  --s.threads;
  s.changed.signalAll();
  s.mutex.unlock();
}

}  // namespace vistrel
