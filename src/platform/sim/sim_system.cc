// The simulated desktop's environment (its own copy), and the real child
// processes, files and standard output of the host.
#include <cstdio>

#include "src/base/command_line_quote.h"
#include "src/platform/posix/posix_system.h"
#include "src/platform/sim/sim_desktop.h"
#include "src/platform/sim/sim_log_format.h"

namespace vistrel {

using sim::call;

// --- Environment, processes, files, output: real ---

std::string SimDesktop::getEnv(const std::string& name) {
  MutexLock lock(mutex_);
  // The "=" belongs to the prefix so that asking for PATH cannot match "PATHEXT=...". For
  // "PATH=/bin" the prefix is 5 characters long and the result is "/bin".
  std::string prefix = name + "=";
  for (const std::string& entry : env_) {
    if (entry.compare(0, prefix.size(), prefix) == 0) return entry.substr(prefix.size());
  }
  // An unset name and one set to nothing look the same to the caller.
  return "";
}

std::vector<std::string> SimDesktop::environment() {
  MutexLock lock(mutex_);
  return env_;
}

std::optional<std::string> SimDesktop::findOnSearchPath(const std::string& program) {
  // Searches the simulated PATH, not the process's own. getEnv takes mutex_ itself, so it must not
  // be held here.
  return posix::findOnSearchPath(program, getEnv("PATH"));
}

bool SimDesktop::launchProcess(const std::string& programPath, const std::vector<std::string>& args,
                               const std::vector<std::string>& environment, bool wait) {
  {
    // The lock covers the log entry only; held during the launch, it would block every other
    // simulated call while a child is waited for.
    MutexLock lock(mutex_);
    // Logged as the Windows command line the Win32 build would pass.
    logCall("CreateProcessW", joinWindowsCommandLine(programPath, args));
  }
  return posix::launchProcess(programPath, args, environment, wait);
}

char SimDesktop::pathSeparator() { return '/'; }

bool SimDesktop::readFile(const std::string& path, std::string* contents) {
  return posix::readFile(path, contents, kMaxReadFileBytes);
}

void SimDesktop::removeStaleTemporaries(const std::string& path) { posix::removeStaleTemporaries(path); }

void SimDesktop::createDirectories(const std::string& path) { posix::createDirectories(path); }

bool SimDesktop::writeFile(const std::string& path, const std::string& contents) {
  return posix::writeFile(path, contents);
}

bool SimDesktop::replaceFileAtomically(const std::string& path, const std::string& contents) {
  std::size_t failAfter;
  {
    MutexLock lock(mutex_);
    failAfter = failNextReplaceAfter_;
    // The limit applies to one call. Reading and resetting it under one lock keeps two concurrent
    // calls from both taking it; the largest size_t stands for no forced failure.
    failNextReplaceAfter_ = static_cast<std::size_t>(-1);
  }
  return posix::replaceFileAtomically(path, contents, failAfter);
}

void SimDesktop::writeOutput(const std::string& text, OutputStream which) {
  // Held until the flush, so texts from different threads do not mix and captureOutput cannot
  // switch modes halfway.
  MutexLock lock(mutex_);
  bool toStderr = which == OutputStream::kStderr;
  if (captureOutput_) {
    (toStderr ? stderr_ : stdout_) += text;
    return;
  }
  std::FILE* stream = toStderr ? stderr : stdout;
  std::fwrite(text.data(), 1, text.size(), stream);
  // Without this, text sent to a pipe or file could sit in the stdio buffer.
  std::fflush(stream);
}

void SimDesktop::writeStdout(const std::string& text) { writeOutput(text, OutputStream::kStdout); }

void SimDesktop::writeStderr(const std::string& text) { writeOutput(text, OutputStream::kStderr); }

}  // namespace vistrel
