// A step that another program can hold up for a moment, tried again a few
// times: on Windows, antivirus scanners and the search indexer open a file
// just written for a moment, and renaming it over the old one meanwhile
// fails with a sharing violation or access denied.
#pragma once

namespace vistrel {

struct RetryLimits {
  int tries = 5;
  int pauseMilliseconds = 50;
};

// Runs attempt() until it succeeds, fails for a reason transient(error)
// says is not a passing one (lastError() read right after the attempt), or
// has been tried limits.tries times, calling pause(ms) between tries.
template <typename Attempt, typename LastError, typename Transient, typename Pause>
bool retryTransient(Attempt attempt, LastError lastError, Transient transient, Pause pause, RetryLimits limits = {}) {
  for (int tried = 1;; ++tried) {
    if (attempt()) return true;
    if (tried >= limits.tries || !transient(lastError())) return false;
    pause(limits.pauseMilliseconds);
  }
}

}  // namespace vistrel
