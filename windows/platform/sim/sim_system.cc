// The simulated desktop's environment (its own copy), and the real child
// processes, files and standard output of the host.
#include <cstdio>

#include "windows/platform/command_line_quote.h"
#include "windows/platform/posix/posix_system.h"
#include "windows/platform/sim/sim_desktop.h"
#include "windows/platform/sim/sim_log_format.h"

namespace vistrel {

using sim::call;

// --- Environment, processes, files, output: real ---

std::string SimDesktop::getEnv(const std::string& name) {
  std::lock_guard lock(mutex_);
  // The "=" in the prefix keeps longer names from matching: a request for "PATH" skips
  // "PATHEXT=.exe", takes "PATH=/bin" and returns "/bin". Case counts, the first match wins, and a
  // missing name gives the same empty string as an empty value.
  std::string prefix = name + "=";
  for (const std::string& entry : env_) {
    if (entry.compare(0, prefix.size(), prefix) == 0) return entry.substr(prefix.size());
  }
  return "";
}

std::vector<std::string> SimDesktop::environment() {
  std::lock_guard lock(mutex_);
  return env_;
}

// getEnv takes and releases the mutex itself, so the search runs without it.
std::optional<std::string> SimDesktop::findOnSearchPath(const std::string& program) {
  return posix::findOnSearchPath(program, getEnv("PATH"));
}

bool SimDesktop::launchProcess(const std::string& programPath, const std::vector<std::string>& args,
                               const std::vector<std::string>& environment, bool wait) {
  {
    // The lock covers just the log entry and is released before the launch, so waiting for a child
    // does not block other users of the simulated desktop.
    std::lock_guard lock(mutex_);
    // Logged as the Windows command line the Win32 build would pass.
    log(call("CreateProcessW", joinWindowsCommandLine(programPath, args)));
  }
  return posix::launchProcess(programPath, args, environment, wait);
}

char SimDesktop::pathSeparator() { return '/'; }

bool SimDesktop::readFile(const std::string& path, std::string* contents) { return posix::readFile(path, contents); }

void SimDesktop::createDirectories(const std::string& path) { posix::createDirectories(path); }

bool SimDesktop::writeFile(const std::string& path, const std::string& contents) {
  return posix::writeFile(path, contents);
}

bool SimDesktop::replaceFileAtomically(const std::string& path, const std::string& contents) {
  std::size_t failAfter;
  {
    // The limit serves one call: it is read and put back to the largest size_t, its idle value,
    // under one lock, so two concurrent calls cannot both take it. The file work then runs
    // unlocked.
    std::lock_guard lock(mutex_);
    failAfter = failNextReplaceAfter_;
    failNextReplaceAfter_ = static_cast<std::size_t>(-1);
  }
  return posix::replaceFileAtomically(path, contents, failAfter);
}

void SimDesktop::writeOutput(const std::string& text, std::string& captured, std::FILE* stream) {
  // Held through the write and the flush, so text from two threads calling this does not
  // interleave.
  std::lock_guard lock(mutex_);
  if (captureOutput_) {
    captured += text;
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

void SimDesktop::writeStdout(const std::string& text) { writeOutput(text, stdout_, stdout); }

void SimDesktop::writeStderr(const std::string& text) { writeOutput(text, stderr_, stderr); }

}  // namespace vistrel
