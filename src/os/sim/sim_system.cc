// The simulated environment (its own copy), and the real child processes,
// files and standard output of the host.
#include "src/os/sim/sim_system.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "src/base/command_line_quote.h"
#include "src/os/posix/posix_system.h"

namespace vistrel {

// Answers questions about the Windows process and machine from fields a test can set, and passes
// files, child processes and sockets on to the host through the posix functions. The environment
// is taken from the host process once, at construction; setEnv and unsetEnv then change only this
// copy. The fields are guarded by the scene's mutex, which is released before a child process is
// started, waited for or ended, so other threads can go on using the desktop meanwhile. A setter
// affects only calls made after it.
SimSystem::SimSystem(SimScene& scene) : s_(scene), env_(posix::processEnvironment()) {}

std::uintptr_t SimSystem::GetStdHandle(std::int32_t which) {
  MutexLock lock(s_.mutex);
  s_.logCall("GetStdHandle", which);
  // The same answer whichever stream is asked for; 0 stands for a program started without standard
  // handles.
  return standardHandles_ ? 1 : 0;
}

bool SimSystem::AttachConsole(std::uint32_t processId) {
  MutexLock lock(s_.mutex);
  s_.logCall("AttachConsole", processId);
  // There is no parent console to attach to, so the program takes its path for a failed attach.
  return false;
}

bool SimSystem::SetProcessDpiAwarenessContext(std::intptr_t context, bool* found) {
  MutexLock lock(s_.mutex);
  *found = dpiContextExists_;
  // found separates a missing function from one that refused, as both return false. A missing
  // function cannot be called, so nothing is logged.
  if (!dpiContextExists_) return false;
  s_.logCall("SetProcessDpiAwarenessContext", context);
  return dpiContextAccepts_;
}

bool SimSystem::SetProcessDPIAware() {
  MutexLock lock(s_.mutex);
  s_.logCall("SetProcessDPIAware");
  return true;
}

std::string SimSystem::getEnv(const std::string& name) {
  MutexLock lock(s_.mutex);
  // The "=" belongs to the prefix, so that PATH does not match an entry such as PATHEXT=.exe.
  // Unlike on Windows, case matters.
  std::string prefix = name + "=";
  for (const std::string& entry : env_) {
    if (entry.compare(0, prefix.size(), prefix) == 0) return entry.substr(prefix.size());
  }
  // A variable that is not set and one set to nothing give the same answer.
  return "";
}

std::vector<std::string> SimSystem::environment() {
  MutexLock lock(s_.mutex);
  return env_;
}

std::optional<std::string> SimSystem::findSystemProgram(const std::string& program) {
  // The host has no system directory: its stand-in is the first on PATH.
  return posix::findOnSearchPath(program, getEnv("PATH"));
}

bool SimSystem::launchProcess(const std::string& programPath, const std::vector<std::string>& args,
                              const std::vector<std::string>& environment, const std::function<bool()>& keepWaiting) {
  {
    // The lock covers the log entry only: held during the launch, it would deadlock with the
    // callback below, which takes it again.
    MutexLock lock(s_.mutex);
    // Logged as the Windows command line the Win32 build would pass.
    s_.logCall("CreateProcessW", joinWindowsCommandLine(programPath, args));
  }
  // An empty function is passed on as null, since calling it from the wrapper below would throw
  // std::bad_function_call.
  if (!keepWaiting) return posix::launchProcess(programPath, args, environment, nullptr);
  // The child's ending is noted as the Win32 build's TerminateProcess.
  return posix::launchProcess(programPath, args, environment, [this, &keepWaiting] {
    // Asked with no lock held, so the caller's function may use the scene. It is captured by
    // reference and so is valid only until launchProcess returns.
    if (keepWaiting()) return true;
    MutexLock lock(s_.mutex);
    s_.logCall("TerminateProcess");
    return false;
  });
}

namespace {

// The host's child, whose ending is noted as the Win32 build's
// TerminateProcess would be.
class SimChild final : public ChildProcess {
 public:
  // Takes ownership of the child but only refers to the scene, which must outlive it.
  SimChild(SimScene& scene, std::unique_ptr<ChildProcess> child) : s_(scene), child_(std::move(child)) {}
  bool write(const std::string& bytes, std::chrono::milliseconds limit) override { return child_->write(bytes, limit); }
  void terminate() override {
    {
      // Released before the child is ended, so a slow ending does not hold up the desktop. The
      // call is logged each time, even if the child has already exited.
      MutexLock lock(s_.mutex);
      s_.logCall("TerminateProcess");
    }
    child_->terminate();
  }
  std::optional<std::string> readLine(std::chrono::milliseconds timeout, bool* closed) override {
    return child_->readLine(timeout, closed);
  }
  std::size_t linesCut() override { return child_->linesCut(); }
  std::string errorOutput() override { return child_->errorOutput(); }

 private:
  SimScene& s_;
  std::unique_ptr<ChildProcess> child_;
};

}  // namespace

std::unique_ptr<ChildProcess> SimSystem::startPipedProcess(const std::string& programPath,
                                                           const std::vector<std::string>& args,
                                                           const std::vector<std::string>& environment) {
  {
    MutexLock lock(s_.mutex);
    // The extra "piped" argument tells this record from one made by launchProcess.
    s_.logCall("CreateProcessW", joinWindowsCommandLine(programPath, args), "piped");
  }
  std::unique_ptr<ChildProcess> child = posix::startPipedProcess(programPath, args, environment);
  // A child that could not be started gives null, but its CreateProcessW is already in the log.
  if (!child) return nullptr;
  return std::make_unique<SimChild>(s_, std::move(child));
}

// Paths go to the host's own file functions, so they use its separator and not Windows' backslash.
char SimSystem::pathSeparator() { return '/'; }

bool SimSystem::readFile(const std::string& path, std::string* contents) {
  return posix::readFile(path, contents, kMaxReadFileBytes);
}

void SimSystem::removeStaleTemporaries(const std::string& path) { posix::removeStaleTemporaries(path); }

bool SimSystem::pathExists(const std::string& path) { return posix::pathExists(path); }

void SimSystem::createDirectories(const std::string& path) { posix::createDirectories(path); }

bool SimSystem::writeFile(const std::string& path, const std::string& contents) {
  return posix::writeFile(path, contents);
}

bool SimSystem::replaceFileAtomically(const std::string& path, const std::string& contents) {
  return posix::replaceFileAtomically(path, contents);
}

std::unique_ptr<AppendFile> SimSystem::openForAppend(const std::string& path) { return posix::openForAppend(path); }

// The host's own sockets: the host program serves real clients.
std::vector<std::optional<bool>> SimSystem::loopbackClientsAreThisUser(
    const std::vector<LoopbackConnection>& connections) {
  return posix::loopbackClientsAreThisUser(connections);
}

void SimSystem::writeOutput(const std::string& text, OutputStream which) {
  // Held through the write and the flush, so texts written by two threads do not mix.
  MutexLock lock(s_.mutex);
  bool toStderr = which == OutputStream::kStderr;
  if (captureOutput_) {
    (toStderr ? stderr_ : stdout_) += text;
    // Captured text goes to the buffers only and does not reach the host's streams.
    return;
  }
  std::FILE* stream = toStderr ? stderr : stdout;
  std::fwrite(text.data(), 1, text.size(), stream);
  // Without the flush, text sent to a pipe or file would sit in the buffer and be lost if the
  // program were killed.
  std::fflush(stream);
}

void SimSystem::writeStream(Stream stream, const std::string& text) {
  // Everything but kOut goes to standard error.
  writeOutput(text, stream == Stream::kOut ? OutputStream::kStdout : OutputStream::kStderr);
}

MachineFacts SimSystem::machineFacts(const std::string& folder) {
  MutexLock lock(s_.mutex);
  s_.logCall("machineFacts", folder);
  // Facts set by a test replace the whole answer, so the scene's monitors are then not looked at.
  if (machineFacts_) return *machineFacts_;
  // The 64-bit type is needed for the shift: 50 << 30 is 53,687,091,200, too large for a 32-bit
  // integer.
  MachineFacts facts{10, 0, 19045, "per-monitor v2", {}, std::uint64_t{50} << 30};
  for (const SimScene::Monitor& monitor : s_.monitors) {
    // The last value is worked out before the push, so it is true for the scene's first monitor
    // and false for the others.
    facts.monitors.push_back(MonitorFacts{monitor.bounds, monitor.work, 96, facts.monitors.empty()});
  }
  return facts;
}

void SimSystem::setMachineFacts(MachineFacts facts) {
  MutexLock lock(s_.mutex);
  machineFacts_ = std::move(facts);
}

std::optional<bool> SimSystem::SystemParametersInfoW(std::uint32_t action) {
  MutexLock lock(s_.mutex);
  auto found = systemParameters_.find(action);
  // An action no test has set gives no value, which callers can tell from one set to false.
  if (found == systemParameters_.end()) return std::nullopt;
  return found->second;
}

void SimSystem::setSystemParameter(std::uint32_t action, bool value) {
  MutexLock lock(s_.mutex);
  systemParameters_[action] = value;
}

void SimSystem::setEnv(const std::string& name, const std::string& value) {
  MutexLock lock(s_.mutex);
  std::string prefix = name + "=";
  for (std::string& entry : env_) {
    if (entry.compare(0, prefix.size(), prefix) == 0) {
      // Replaced in place, so setting a variable twice does not leave two entries, of which getEnv
      // would return the older.
      entry = prefix + value;
      return;
    }
  }
  env_.push_back(prefix + value);
}

void SimSystem::unsetEnv(const std::string& name) {
  MutexLock lock(s_.mutex);
  std::string prefix = name + "=";
  // Removes every matching entry, so a duplicate inherited from the host cannot show through
  // afterwards.
  env_.erase(std::remove_if(env_.begin(), env_.end(),
                            [&](const std::string& e) { return e.compare(0, prefix.size(), prefix) == 0; }),
             env_.end());
}

void SimSystem::captureOutput() {
  MutexLock lock(s_.mutex);
  // Stays on from here; text written earlier has already gone to the host's streams and is not in
  // the buffers.
  captureOutput_ = true;
}

std::string SimSystem::capturedStdout() {
  MutexLock lock(s_.mutex);
  // Reading does not empty the buffer: a later call returns the earlier text again with whatever
  // was added.
  return stdout_;
}

std::string SimSystem::capturedStderr() {
  MutexLock lock(s_.mutex);
  return stderr_;
}

void SimSystem::setDpiContextAvailable(bool exists, bool accepts) {
  MutexLock lock(s_.mutex);
  dpiContextExists_ = exists;
  // Matters only where exists is true, since a missing function fails before this is read.
  dpiContextAccepts_ = accepts;
}

}  // namespace vistrel

namespace vistrel {

void SimSystem::onUnhandledException(void (*handler)(std::uint32_t)) {
  MutexLock lock(s_.mutex);
  s_.logCall("onUnhandledException");
  // Only kept, not installed in the host process: a test fetches it with crashHandler() and calls
  // it itself.
  crashHandler_ = handler;
}

void (*SimSystem::crashHandler())(std::uint32_t) {
  MutexLock lock(s_.mutex);
  return crashHandler_;
}

}  // namespace vistrel

namespace vistrel {

void SimSystem::setStandardHandles(bool present) {
  MutexLock lock(s_.mutex);
  standardHandles_ = present;
}

}  // namespace vistrel
