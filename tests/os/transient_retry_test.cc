// Saves on Windows try again for a moment when another program holds the
// file: only for the passing errors, and only a few times.
#include "src/os/transient_retry.h"

#include <gtest/gtest.h>

#include <vector>

namespace vistrel {
namespace {

constexpr int kSharingViolation = 32;
constexpr int kAccessDenied = 5;
constexpr int kDiskFull = 112;

TEST(TransientRetry, TriesAgainOnlyForPassingErrorsAndOnlyFiveTimes) {
  struct Case {
    const char* why;
    std::vector<int> errors;  // each attempt's error; 0: it succeeds
    bool saved;
    int attempts;
  };
  for (const Case& c : std::vector<Case>{
           {"succeeds at once", {0}, true, 1},
           {"a scanner holds it twice", {kSharingViolation, kAccessDenied, 0}, true, 3},
           {"held past five tries", {32, 32, 32, 32, 32, 0}, false, 5},
           {"the disk is full", {kDiskFull, 0}, false, 1},
           {"held, then the disk is full", {kSharingViolation, kDiskFull, 0}, false, 2},
       }) {
    int attempts = 0;
    std::vector<int> pauses;
    bool saved = retryTransient([&] { return c.errors[attempts++] == 0; }, [&] { return c.errors[attempts - 1]; },
                                [](int error) { return error == kSharingViolation || error == kAccessDenied; },
                                [&](int ms) { pauses.push_back(ms); });
    EXPECT_EQ(saved, c.saved) << c.why;
    EXPECT_EQ(attempts, c.attempts) << c.why;
    EXPECT_EQ(pauses, std::vector<int>(static_cast<std::size_t>(c.attempts - 1), 50)) << c.why;
  }
}

}  // namespace
}  // namespace vistrel
