// Questions where only the newest counts (what is under the pointer, where
// the caret is), each answered by a call into another program that may
// hold it for as long as it stays hung. The calls run on threads of the
// worker's own; a question waiting for a thread is replaced by the next,
// its asker told so. A thread lingers a while for the next question and
// then ends.
//
// A call that has run for the answer limit counts as left behind. A
// question that finds every thread busy waits for one to be free, unless
// all are left behind: then it gets a new thread, as long as no more than
// maxLeftBehind are (beyond that, one of them may yet come back in time).
// Calls under way are left behind rather than joined: the worker's state
// lives on with their threads.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace vistrel {

class LatestOnlyWorker {
 public:
  struct Limits {
    std::chrono::milliseconds answerLimit;  // ask()'s wait; a call this old is left behind
    int maxLeftBehind = 0;
    std::chrono::milliseconds linger;    // a thread's wait for another question
    std::chrono::milliseconds stopWait;  // destruction's wait for calls under way
  };
  enum class Outcome {
    kAnswered,
    kNotAnswering,  // no answer within the answer limit
    kReplaced,      // a newer question came first
    kStopped,       // the program is ending
  };

  explicit LatestOnlyWorker(const Limits& limits);
  // Stops, and waits at most stopWait for the calls under way.
  ~LatestOnlyWorker();
  LatestOnlyWorker(const LatestOnlyWorker&) = delete;
  LatestOnlyWorker& operator=(const LatestOnlyWorker&) = delete;

  // Any thread but the worker's: `call` becomes the newest question, and
  // the caller waits at most the answer limit for it to have run.
  // kAnswered only while it is still the newest when it returns.
  Outcome ask(std::function<void()> call);
  // Any thread; never waits: `call` becomes the newest question.
  void post(std::function<void()> call);
  // The question waiting for a thread, if any, is not asked: as if a newer
  // one had replaced it.
  void withdraw();
  // Shutdown: whoever waits returns at once, and no question is taken.
  void stop();
  // Threads alive now, lingering ones included.
  int threads();

 private:
  struct State;
  static void serve(const std::shared_ptr<State>& state, int serial);

  std::shared_ptr<State> state_;
};

}  // namespace vistrel
