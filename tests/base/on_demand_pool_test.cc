#include "src/base/on_demand_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace vistrel {
namespace {

// Tasks that hold their thread until released, and note what ran.
struct Gate {
  Mutex mutex;
  CondVar changed;
  bool open GUARDED_BY(mutex) = false;
  int running GUARDED_BY(mutex) = 0;
  int mostAtOnce GUARDED_BY(mutex) = 0;
  std::vector<int> order GUARDED_BY(mutex);

  std::function<void()> task(int id) {
    return [this, id] {
      MutexLock lock(mutex);
      order.push_back(id);
      mostAtOnce = std::max(mostAtOnce, ++running);
      changed.signalAll();
      changed.wait(mutex, [this]() REQUIRES(mutex) { return open; });
      --running;
    };
  }
  void waitForRunning(int count) {
    MutexLock lock(mutex);
    ASSERT_TRUE(changed.waitFor(mutex, std::chrono::seconds(30), [&]() REQUIRES(mutex) { return running == count; }));
  }
  void release() {
    MutexLock lock(mutex);
    open = true;
    changed.signalAll();
  }
};

TEST(OnDemandPool, ThreadsExistOnlyWhileThereIsWorkAndNeverExceedTheCap) {
  OnDemandPool pool(2, std::chrono::milliseconds(0));
  EXPECT_EQ(pool.threads(), 0);
  Gate gate;
  for (int id = 0; id < 5; ++id) EXPECT_TRUE(pool.post(gate.task(id)));
  gate.waitForRunning(2);
  EXPECT_EQ(pool.threads(), 2) << "the other three wait their turn";
  gate.release();
  pool.waitIdle();
  EXPECT_EQ(pool.threads(), 0);
  MutexLock lock(gate.mutex);
  EXPECT_EQ(gate.mostAtOnce, 2);
  std::vector<int> order = gate.order;
  std::sort(order.begin(), order.end());
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4})) << "each task ran once";

  Gate again;
  again.release();
  EXPECT_TRUE(pool.post(again.task(9)));
  pool.waitIdle();
  EXPECT_EQ(pool.threads(), 0) << "a later task starts a thread again";
  MutexLock againLock(again.mutex);
  EXPECT_EQ(again.order, std::vector<int>{9});
}

TEST(OnDemandPool, ALingeringThreadTakesTheNextTaskAndAnotherStartsBesideIt) {
  OnDemandPool pool(2, std::chrono::minutes(5));
  Gate first;
  first.release();
  EXPECT_TRUE(pool.post(first.task(1)));
  {
    MutexLock lock(first.mutex);
    ASSERT_TRUE(first.changed.waitFor(first.mutex, std::chrono::seconds(30),
                                      [&]() REQUIRES(first.mutex) { return first.order.size() == 1; }));
  }
  EXPECT_EQ(pool.threads(), 1) << "it lingers";

  // Two tasks that block: the lingering thread takes one, and a second
  // thread starts for the other rather than leave it behind the first.
  Gate blocking;
  EXPECT_TRUE(pool.post(blocking.task(2)));
  EXPECT_TRUE(pool.post(blocking.task(3)));
  blocking.waitForRunning(2);
  EXPECT_EQ(pool.threads(), 2);
  blocking.release();
  // Lingering threads end with the pool, without waiting out their time.
}

// A thread that cannot be started is reported to the caller, the task
// dropped, and the count of threads stays right; with a thread of its own
// still running the pool takes the task in turn instead.
TEST(OnDemandPool, AThreadThatCannotStartIsReportedNotMiscounted) {
  std::atomic<bool> allow{false};
  OnDemandPool pool(2, std::chrono::milliseconds(0), [&](std::function<void()> run) {
    return allow.load() && OnDemandPool::startDetachedThread(std::move(run));
  });
  Gate gate;
  EXPECT_FALSE(pool.post(gate.task(1)));
  EXPECT_EQ(pool.threads(), 0);

  allow = true;
  EXPECT_TRUE(pool.post(gate.task(2)));
  gate.waitForRunning(1);
  allow = false;
  EXPECT_TRUE(pool.post(gate.task(3))) << "queued for the running thread";
  EXPECT_EQ(pool.threads(), 1);
  gate.release();
  pool.waitIdle();
  MutexLock lock(gate.mutex);
  EXPECT_EQ(gate.order, (std::vector<int>{2, 3}));
}

TEST(OnDemandPool, StopWaitsForWorkUnderWayUpToItsLimitThenTakesNoMore) {
  OnDemandPool pool(2, std::chrono::minutes(5));
  Gate gate;
  EXPECT_TRUE(pool.post(gate.task(1)));
  gate.waitForRunning(1);
  EXPECT_FALSE(pool.stop(std::chrono::milliseconds(50))) << "the task still runs";
  EXPECT_FALSE(pool.post(gate.task(2))) << "a stopped pool takes nothing";
  gate.release();
  EXPECT_TRUE(pool.stop(std::chrono::seconds(30)));
  MutexLock lock(gate.mutex);
  EXPECT_EQ(gate.order, std::vector<int>{1});
}

}  // namespace
}  // namespace vistrel
