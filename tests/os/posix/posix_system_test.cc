// The host's child processes, as the speaker's start reads them: whatever a
// child writes, a read returns by its deadline, with lines no longer than
// the limit, and its errors come bounded.
#include "src/os/posix/posix_system.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace vistrel {
namespace {

constexpr std::size_t kLimit = ChildProcess::kLineLimit;

struct Mode {
  const char* name;
  const char* script;  // run by /bin/sh
  bool ready;          // "ready" comes after what it floods
  std::size_t minCut;  // lines cut by the time it is read or the reads give up
};

std::unique_ptr<ChildProcess> startShell(const std::string& script) {
  return posix::startPipedProcess("/bin/sh", {"-c", script}, {"PATH=/usr/bin:/bin"});
}

TEST(PosixChild, AnyOutputIsReadByItsDeadlineWithLinesWithinTheLimit) {
  const Mode modes[] = {
      {"normal", "echo 'mode FullLanguage'; echo ready; exec cat >/dev/null", true, 0},
      {"bad UTF-8", "printf '\\377\\376\\200\\n'; echo ready; exec cat >/dev/null", true, 0},
      {"an 8 MB line", "head -c 8388608 /dev/zero | tr '\\0' a; echo; echo ready; exec cat >/dev/null", true, 1},
      {"a flood of lines", "exec yes", false, 0},
      {"a flood with no line end", "exec cat /dev/zero", false, 1},
      {"ready then a flood with no line end", "echo ready; exec cat /dev/zero", true, 1},
  };
  for (const Mode& mode : modes) {
    std::unique_ptr<ChildProcess> child = startShell(mode.script);
    ASSERT_TRUE(child) << mode.name;
    bool closed = false, ready = false;
    // Slices of 100 ms, for at most about 30 s where "ready" comes and two
    // seconds of a flood where it does not: each read returns, flood or not.
    for (int slice = 0; slice < (mode.ready ? 300 : 20) && !closed; ++slice) {
      if (ready && child->linesCut() >= mode.minCut) break;
      std::optional<std::string> line = child->readLine(std::chrono::milliseconds(100), &closed);
      if (!line) continue;
      ASSERT_LE(line->size(), kLimit) << mode.name;
      ready = ready || *line == "ready";
    }
    EXPECT_EQ(ready, mode.ready) << mode.name;
    EXPECT_GE(child->linesCut(), mode.minCut) << mode.name;
    EXPECT_FALSE(closed) << mode.name;
    child->terminate();
  }
}

// Before, a child that kept writing its errors held the reader for ever.
TEST(PosixChild, ErrorsComeBoundedWhateverTheChildWrites) {
  std::unique_ptr<ChildProcess> flood = startShell("exec cat /dev/zero 3>&1 >&2");  // 3 keeps its output open
  ASSERT_TRUE(flood);
  bool closed = false;
  std::string errors;
  for (int slice = 0; slice < 100 && errors.size() < ChildProcess::kErrorLimit; ++slice) {
    flood->readLine(std::chrono::milliseconds(20), &closed);  // lets the child write meanwhile
    errors = flood->errorOutput();
    ASSERT_LE(errors.size(), ChildProcess::kErrorLimit);
  }
  EXPECT_EQ(errors.size(), ChildProcess::kErrorLimit);
  flood->terminate();

  std::unique_ptr<ChildProcess> refusal = startShell("echo 'Add-Type : Cannot add type.' >&2; exit 1");
  ASSERT_TRUE(refusal);
  for (closed = false; !closed;) refusal->readLine(std::chrono::milliseconds(100), &closed);
  EXPECT_EQ(refusal->errorOutput(), "Add-Type : Cannot add type.\n");
}

}  // namespace
}  // namespace vistrel
