#include "src/base/bounded_call.h"

#include <gtest/gtest.h>

#include <chrono>
#include <latch>
#include <memory>
#include <thread>

namespace vistrel {
namespace {

using std::chrono::milliseconds;

// Limits a call that returns meets however loaded the machine, and one a
// call that hangs outlives at once.
constexpr milliseconds kGenerous{std::chrono::minutes(10)};
constexpr milliseconds kShort{20};

TEST(BoundedCall, AWaitGetsTheResultInTimeOrNothingAndTheCallIsLeftBehind) {
  struct Case {
    const char* name;
    bool hangs;
    milliseconds limit;
  };
  for (const Case& c : {Case{"returns", false, kGenerous}, Case{"hangs", true, kShort}}) {
    SCOPED_TRACE(c.name);
    // The call's own: a call left behind outlives this scope's wait.
    auto release = std::make_shared<std::latch>(c.hangs ? 1 : 0);
    auto call = BoundedCall<int>::start([release] {
      release->wait();
      return 42;
    });
    std::optional<int> result = call.waitFor(c.limit);
    if (c.hangs) {
      EXPECT_FALSE(result) << "the wait gave up";
      EXPECT_FALSE(call.finished());
      release->count_down();
      EXPECT_EQ(call.waitFor(kGenerous), 42) << "the call went on alone, and ends once let go";
    } else {
      EXPECT_EQ(result, 42);
      EXPECT_TRUE(call.finished());
    }
  }
}

TEST(BoundedCall, WorkAnotherThreadRunsEndsTheWaitWhenThatThreadFinishesIt) {
  BoundedCall<> call;
  std::thread other([call] { call.finish(); });
  EXPECT_TRUE(call.waitFor(kGenerous).has_value());
  other.join();

  BoundedCall<> neverRun;
  EXPECT_FALSE(neverRun.waitFor(kShort).has_value());
}

TEST(BoundedCall, AShutdownEndsEveryWaitAtOnceAndThoseThatBeginLater) {
  auto shutdown = std::make_shared<Shutdown>();
  auto release = std::make_shared<std::latch>(1);
  auto hung = [release] { release->wait(); };
  auto first = BoundedCall<>::start(hung, shutdown);
  auto second = BoundedCall<>::start(hung, shutdown);
  auto finished = BoundedCall<>::start([] {}, shutdown);
  ASSERT_TRUE(finished.waitFor(kGenerous).has_value());

  // Two waits side by side with limits no test would wait out; the stop
  // comes while they wait or before they begin, and ends them either way.
  std::optional<std::monostate> firstResult{std::monostate{}};
  std::thread waiting([&] { firstResult = first.waitFor(kGenerous); });
  std::thread stopping([shutdown] { shutdown->stop(); });
  EXPECT_FALSE(second.waitFor(kGenerous).has_value());
  stopping.join();
  waiting.join();
  EXPECT_FALSE(firstResult.has_value());
  EXPECT_FALSE(first.waitFor(kGenerous).has_value()) << "a wait after the stop returns at once";
  EXPECT_TRUE(finished.waitFor(kGenerous).has_value()) << "a result already there is still handed back";
  release->count_down();
}

}  // namespace
}  // namespace vistrel
