#include "src/ui/control/http/owner_gate.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>

namespace vistrel {
namespace {

// The gate with its two threads played by hand: tasks "elsewhere" and tasks
// "here" wait in queues until the test runs them.
struct GateHarness {
  std::vector<std::vector<LoopbackConnection>> asked;  // each read's batch
  std::deque<OwnerGate::Task> elsewhere, here;
  bool canStart = true;
  OwnerGate gate{[this](const std::vector<LoopbackConnection>& batch) {
                   asked.push_back(batch);
                   std::vector<bool> answers;
                   for (const LoopbackConnection& c : batch) answers.push_back(c.clientAddress == 0x7F000001);
                   return answers;
                 },
                 [this](OwnerGate::Task task) {
                   if (!canStart) return false;
                   elsewhere.push_back(std::move(task));
                   return true;
                 },
                 [this](OwnerGate::Task task) { here.push_back(std::move(task)); }};
  std::vector<std::optional<bool>> verdicts;

  void connect(std::uint32_t address, std::uint16_t port) {
    std::size_t index = verdicts.size();
    verdicts.emplace_back();
    gate.check({address, port, 0x7F000001, 80}, [this, index](bool mayServe) { verdicts[index] = mayServe; });
  }
  static void runOne(std::deque<OwnerGate::Task>& queue) {
    OwnerGate::Task task = std::move(queue.front());
    queue.pop_front();
    task();
  }
};

// Connections that arrive while a read is under way wait, holding no
// thread, and are all told by the next read: one read a batch, never one
// a connection.
TEST(OwnerGate, ReadsOnceForEachBatchOfConnections) {
  GateHarness h;
  h.connect(0x7F000001, 1000);
  ASSERT_EQ(h.elsewhere.size(), 1u) << "the first connection starts a read";
  for (std::uint16_t port = 1001; port < 1100; ++port) h.connect(port % 2 ? 0x7F000002 : 0x7F000001, port);
  EXPECT_EQ(h.elsewhere.size(), 1u) << "the others wait for the read under way";
  GateHarness::runOne(h.elsewhere);
  EXPECT_FALSE(h.verdicts[0]) << "told only back on the I/O thread";
  GateHarness::runOne(h.here);
  EXPECT_EQ(h.verdicts[0], true);
  ASSERT_EQ(h.elsewhere.size(), 1u) << "the waiting batch is asked for in one read";
  GateHarness::runOne(h.elsewhere);
  GateHarness::runOne(h.here);
  ASSERT_EQ(h.asked.size(), 2u);
  EXPECT_EQ(h.asked[1].size(), 99u);
  for (std::uint16_t port = 1001; port < 1100; ++port) EXPECT_EQ(h.verdicts[port - 1000], port % 2 == 0) << port;
  EXPECT_TRUE(h.elsewhere.empty() && h.here.empty()) << "nothing left to read";
  h.connect(0x7F000001, 2000);
  EXPECT_EQ(h.elsewhere.size(), 1u) << "a later connection starts a read of its own";
}

// With no thread to read on, the connections are refused rather than left
// waiting, and a later one is tried again.
TEST(OwnerGate, WithNoThreadTheBatchIsRefused) {
  GateHarness h;
  h.canStart = false;
  h.connect(0x7F000001, 1000);
  EXPECT_EQ(h.verdicts[0], false);
  h.canStart = true;
  h.connect(0x7F000001, 1001);
  GateHarness::runOne(h.elsewhere);
  GateHarness::runOne(h.here);
  EXPECT_EQ(h.verdicts[1], true);
}

}  // namespace
}  // namespace vistrel
