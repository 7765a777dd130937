/*
 * Hands the newest question to a thread and tells its asker how it fared, all under one mutex and
 * one condition variable. enqueue() numbers a question and puts it in a single slot; serve() takes
 * it, runs it unlocked and records the answer only if no newer number was given out. ask()
 * compares the same numbers to choose its outcome. Threads hold the state by shared_ptr, so it
 * outlives the worker when a call does.
 */
#include "src/base/latest_only_worker.h"

#include <map>
#include <utility>

#include "src/base/mutex.h"
#include "src/base/on_demand_pool.h"

namespace vistrel {

using SteadyClock = std::chrono::steady_clock;

// Shared with the threads, which may outlive the worker while a call into
// a hung program is under way.
struct LatestOnlyWorker::State {
  explicit State(const Limits& l) : limits(l) {}

  const Limits limits;
  Mutex mutex;
  CondVar changed;
  std::function<void()> waiting GUARDED_BY(mutex);  // not yet taken by a thread
  std::uint64_t waitingNumber GUARDED_BY(mutex) = 0;
  std::uint64_t asked GUARDED_BY(mutex) = 0;  // the newest question's number
  std::uint64_t answered GUARDED_BY(mutex) = 0;
  int threads GUARDED_BY(mutex) = 0;
  int nextSerial GUARDED_BY(mutex) = 0;
  std::map<int, SteadyClock::time_point> calls GUARDED_BY(mutex);  // by thread: when its call began
  bool stopping GUARDED_BY(mutex) = false;

  int leftBehind(SteadyClock::time_point now) REQUIRES(mutex) {
    int count = 0;
    for (const auto& [serial, began] : calls) count += now - began >= limits.answerLimit;
    return count;
  }

  // The newest question; a thread for it when none is free and every busy
  // one is left behind, unless too many are already.
  std::uint64_t enqueue(std::function<void()> call, const std::shared_ptr<State>& self) REQUIRES(mutex) {
    waiting = std::move(call);
    waitingNumber = ++asked;
    int busy = static_cast<int>(calls.size());
    // With maxLeftBehind 2, a thread is started at 0, 1 or 2 busy ones, so at most 3 exist.
    if (busy == threads && leftBehind(SteadyClock::now()) == busy && busy <= limits.maxLeftBehind) {
      ++threads;
      // The new thread blocks on the mutex until the caller of enqueue() lets go of it.
      if (!OnDemandPool::startDetachedThread([self, serial = nextSerial++] { serve(self, serial); })) --threads;
    }
    // Askers and threads wait on the same variable, so waking just one could miss the thread.
    changed.signalAll();
    return waitingNumber;
  }
};

LatestOnlyWorker::LatestOnlyWorker(const Limits& limits) : state_(std::make_shared<State>(limits)) {}

LatestOnlyWorker::~LatestOnlyWorker() {
  stop();
  State& s = *state_;
  MutexLock lock(s.mutex);
  s.changed.waitFor(s.mutex, s.limits.stopWait, [&s]() REQUIRES(s.mutex) { return s.threads == 0; });
}

void LatestOnlyWorker::stop() {
  State& s = *state_;
  MutexLock lock(s.mutex);
  s.stopping = true;
  s.waiting = nullptr;
  s.changed.signalAll();
}

LatestOnlyWorker::Outcome LatestOnlyWorker::ask(std::function<void()> call) {
  State& s = *state_;
  MutexLock lock(s.mutex);
  if (s.stopping) return Outcome::kStopped;
  std::uint64_t number = s.enqueue(std::move(call), state_);
  s.changed.waitFor(s.mutex, s.limits.answerLimit, [&s, number]() REQUIRES(s.mutex) {
    return s.answered >= number || s.asked > number || s.stopping;
  });
  // Checked first: a question answered before a newer one or a stop came still counts as answered.
  if (s.answered == number) return Outcome::kAnswered;
  if (s.stopping) return Outcome::kStopped;
  if (s.asked > number) return Outcome::kReplaced;
  return Outcome::kNotAnswering;
}

void LatestOnlyWorker::post(std::function<void()> call) {
  State& s = *state_;
  MutexLock lock(s.mutex);
  if (!s.stopping) s.enqueue(std::move(call), state_);
}

void LatestOnlyWorker::withdraw() {
  State& s = *state_;
  MutexLock lock(s.mutex);
  // With nothing waiting the number must not move, or the answer of a call under way would be
  // discarded.
  if (!s.waiting) return;
  s.waiting = nullptr;
  ++s.asked;
  s.changed.signalAll();
}

int LatestOnlyWorker::threads() {
  State& s = *state_;
  MutexLock lock(s.mutex);
  return s.threads;
}

void LatestOnlyWorker::serve(const std::shared_ptr<State>& state, int serial) {
  State& s = *state;
  s.mutex.lock();
  for (;;) {
    bool asked =
        s.changed.waitFor(s.mutex, s.limits.linger, [&s]() REQUIRES(s.mutex) { return s.waiting || s.stopping; });
    if (!asked || s.stopping) break;
    std::function<void()> call = std::move(s.waiting);
    // A moved-from std::function may still test true, and the question would be taken again.
    s.waiting = nullptr;
    std::uint64_t number = s.waitingNumber;
    // From here enqueue() counts this thread as busy and can tell how old its call is.
    s.calls[serial] = SteadyClock::now();
    s.mutex.unlock();
    call();
    call = nullptr;  // what it captured goes without the lock held
    s.mutex.lock();
    s.calls.erase(serial);
    if (number == s.asked) {
      s.answered = number;
      s.changed.signalAll();
    }
  }
  --s.threads;
  s.changed.signalAll();
  s.mutex.unlock();
}

}  // namespace vistrel
