/*
 * Tests a worker that runs calls on its own threads and keeps only the newest question waiting.
 * Calls made by Gate block on a condition variable until the test opens the gate, so each test
 * decides when a thread is stuck and when it comes free. The tests wait on the gate's counters
 * instead of sleeping, then compare outcomes, thread counts and the calls that ran.
 */
#include "src/base/latest_only_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "src/base/mutex.h"

namespace vistrel {
namespace {

using std::chrono::milliseconds;
using Outcome = LatestOnlyWorker::Outcome;

// Long enough that a wait bounded by it times out only when something is stuck.
constexpr milliseconds kGenerous{std::chrono::minutes(10)};

// Calls that hold their thread until the gate opens, and note which ran.
// Shared with the calls, which may outlive the worker.
struct Gate {
  Mutex mutex;
  CondVar changed;
  bool open GUARDED_BY(mutex) = false;
  // Goes up on entry and down on exit, while ran only grows: wait on this one to know that a call
  // holds its thread now.
  int running GUARDED_BY(mutex) = 0;
  std::vector<int> ran GUARDED_BY(mutex);

  static std::function<void()> call(const std::shared_ptr<Gate>& gate, int id) {
    return [gate, id] {
      MutexLock lock(gate->mutex);
      gate->ran.push_back(id);
      ++gate->running;
      gate->changed.signalAll();
      // The wait gives up the mutex while it blocks, so other calls can enter and the test can
      // read the counters. Once release() has run it returns at once, as open is never reset.
      gate->changed.wait(gate->mutex, [&gate]() REQUIRES(gate->mutex) { return gate->open; });
      --gate->running;
      gate->changed.signalAll();
    };
  }
  void waitForRunning(int count) EXCLUDES(mutex) {
    MutexLock lock(mutex);
    ASSERT_TRUE(changed.waitFor(mutex, kGenerous, [&]() REQUIRES(mutex) { return running == count; }));
  }
  void waitForRan(std::size_t count) EXCLUDES(mutex) {
    MutexLock lock(mutex);
    ASSERT_TRUE(changed.waitFor(mutex, kGenerous, [&]() REQUIRES(mutex) { return ran.size() == count; }));
  }
  void release() EXCLUDES(mutex) {
    MutexLock lock(mutex);
    open = true;
    changed.signalAll();
  }
  std::vector<int> whatRan() EXCLUDES(mutex) {
    MutexLock lock(mutex);
    return ran;
  }
};

// With maxLeftBehind at 0 a stuck call gets no second thread beside it, which the tests that
// expect a single thread rely on.
LatestOnlyWorker::Limits limits(milliseconds answerLimit, int maxLeftBehind = 0) {
  return {.answerLimit = answerLimit, .maxLeftBehind = maxLeftBehind, .linger = kGenerous, .stopWait = kGenerous};
}

TEST(LatestOnlyWorker, AnAskerHearsWhetherItsCallRanInTime) {
  struct Case {
    const char* name;
    bool hangs;
    milliseconds answerLimit;
    Outcome expected;
  };
  for (const Case& c : {Case{"answers", false, kGenerous, Outcome::kAnswered},
                        Case{"hangs", true, milliseconds(20), Outcome::kNotAnswering}}) {
    SCOPED_TRACE(c.name);
    auto gate = std::make_shared<Gate>();
    // An open gate lets the call finish at once; a shut one holds it past the 20 ms limit.
    if (!c.hangs) gate->release();
    LatestOnlyWorker worker(limits(c.answerLimit));
    EXPECT_EQ(worker.ask(Gate::call(gate, 1)), c.expected);
    gate->waitForRan(1);  // taken, not replaced by the next
    gate->release();
    worker.post(Gate::call(gate, 2));
    gate->waitForRan(2);
    EXPECT_EQ(worker.threads(), 1) << "the thread of the first call, done or left behind, takes the next";
    EXPECT_EQ(gate->whatRan(), (std::vector<int>{1, 2}));
  }
}

TEST(LatestOnlyWorker, AWaitingQuestionIsReplacedByTheNextAndItsAskerToldSo) {
  auto gate = std::make_shared<Gate>();
  LatestOnlyWorker worker(limits(kGenerous));
  worker.post(Gate::call(gate, 1));
  gate->waitForRunning(1);  // the one thread is busy: the next questions wait

  // Whichever of the two comes second replaces the other.
  Mutex mutex;
  CondVar returned;
  std::vector<Outcome> outcomes;
  auto ask = [&](int id) {
    Outcome outcome = worker.ask(Gate::call(gate, id));
    MutexLock lock(mutex);
    outcomes.push_back(outcome);
    returned.signalAll();
  };
  std::thread second(ask, 2);
  std::thread third(ask, 3);
  {
    MutexLock lock(mutex);
    // Only the replaced asker can return here: the gate is still shut, so the other question
    // cannot run yet.
    ASSERT_TRUE(returned.waitFor(mutex, kGenerous, [&]() REQUIRES(mutex) { return outcomes.size() == 1; }));
    EXPECT_EQ(outcomes[0], Outcome::kReplaced) << "while the first call still holds the thread";
  }
  gate->release();
  second.join();
  third.join();
  MutexLock lock(mutex);
  EXPECT_EQ(outcomes[1], Outcome::kAnswered);
  std::vector<int> ran = gate->whatRan();
  ASSERT_EQ(ran.size(), 2u) << "the replaced question was never asked";
  // The second entry may be 2 or 3, since the two threads race to ask.
  EXPECT_EQ(ran[0], 1);
}

TEST(LatestOnlyWorker, NewThreadsOnlyWhileNoMoreThanTheLimitAreLeftBehind) {
  constexpr int kMaxLeftBehind = 2;
  auto gate = std::make_shared<Gate>();
  // A call counts as left behind at once: no wait here depends on the clock.
  LatestOnlyWorker worker(limits(milliseconds(0), kMaxLeftBehind));
  // With a limit of 2, ids 1 to 3 each get a thread: when 3 is asked, two calls are left behind,
  // which the limit still allows. The question after the loop finds three and gets none.
  for (int id = 1; id <= kMaxLeftBehind + 1; ++id) {
    EXPECT_EQ(worker.ask(Gate::call(gate, id)), Outcome::kNotAnswering);
    // With a limit of 0 ms ask can return before the call has begun, and a question still waiting
    // could be replaced by the next.
    gate->waitForRunning(id);
    EXPECT_EQ(worker.threads(), id) << "every thread is stuck: a new one takes the question";
  }
  EXPECT_EQ(worker.ask(Gate::call(gate, 9)), Outcome::kNotAnswering);
  EXPECT_EQ(worker.threads(), kMaxLeftBehind + 1) << "enough are left behind: the question waits for one of them";
  gate->release();
}

TEST(LatestOnlyWorker, StopEndsAWaitAtOnceAndDestructionLeavesACallUnderWayBehind) {
  auto gate = std::make_shared<Gate>();
  {
    // The long answerLimit means that only stop() can end the ask, and the short stopWait bounds
    // what destruction spends on the held call.
    auto worker = std::make_unique<LatestOnlyWorker>(LatestOnlyWorker::Limits{
        .answerLimit = kGenerous, .maxLeftBehind = 0, .linger = kGenerous, .stopWait = milliseconds(20)});
    Outcome outcome = Outcome::kAnswered;
    std::thread asking([&] { outcome = worker->ask(Gate::call(gate, 1)); });
    gate->waitForRunning(1);
    worker->stop();
    // The join also makes the other thread's write to outcome visible to the check below.
    asking.join();
    EXPECT_EQ(outcome, Outcome::kStopped);
    EXPECT_EQ(worker->ask(Gate::call(gate, 2)), Outcome::kStopped) << "no question is taken after the stop";
    worker.reset();  // returns with the call still under way
  }
  gate->release();
  gate->waitForRunning(0);
  EXPECT_EQ(gate->whatRan(), std::vector<int>{1});
}

}  // namespace
}  // namespace vistrel
