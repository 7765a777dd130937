// The process and what it reaches outside the desktop: its console and DPI
// awareness at start-up, the environment, child processes, files and the
// standard streams.
//
// Every method may be called from any thread. Failures are reported by the
// result (false, nothing, an empty string) and never thrown.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/base/win_types.h"
#include "src/os/append_file.h"
#include "src/os/child_process.h"
#include "src/os/loopback_connection.h"

namespace vistrel {

struct MonitorFacts {
  rect bounds;
  rect workArea;
  std::uint32_t dpi = 0;  // 96 is 100 %; 0 when it cannot be read
  bool primary = false;
  friend bool operator==(const MonitorFacts&, const MonitorFacts&) = default;
};

struct MachineFacts {
  std::uint32_t major = 0, minor = 0, build = 0;  // 10, 0, 22631 (Windows 11 reports 10.0 too)
  // "per-monitor v2", "per-monitor", "system", "unaware"; empty when unknown.
  std::string dpiAwareness;
  std::vector<MonitorFacts> monitors;
  std::optional<std::uint64_t> freeBytes;
};

class System {
 public:
  virtual ~System() = default;

  // Process start-up (the initial thread, before any other starts).
  virtual std::uintptr_t GetStdHandle(std::int32_t which) = 0;
  virtual bool AttachConsole(std::uint32_t processId) = 0;
  // Sets *found to whether the procedure exists (Windows 10 1703 and later);
  // calls it only if it does.
  virtual bool SetProcessDpiAwarenessContext(std::intptr_t context, bool* found) = 0;
  virtual bool SetProcessDPIAware() = 0;

  // The value of a variable, empty when unset.
  virtual std::string getEnv(const std::string& name) = 0;
  // The whole environment as "NAME=value" entries, in UTF-8.
  virtual std::vector<std::string> environment() = 0;

  // The full path of one of the system's own programs, "powershell" or
  // "rundll32". On Windows it is taken from the system directory
  // (GetSystemDirectoryW), never from PATH, so a program of the same name
  // earlier on the user's PATH (a powershell.cmd) is never started; on the
  // host build, which has no system directory, the first on PATH (never a
  // relative entry). Nothing when it is not there.
  virtual std::optional<std::string> findSystemProgram(const std::string& program) = 0;
  // Starts the program at programPath (a full path) with the arguments and
  // the given environment ("NAME=value" entries), standard handles on the
  // null device. Without keepWaiting, returns at once. With it, returns once
  // the child has exited, asking keepWaiting() every few milliseconds
  // meanwhile: when it answers false the child is ended (TerminateProcess)
  // and the call returns, so the wait is never longer than the caller
  // allows. Returns true iff the child was started.
  virtual bool launchProcess(const std::string& programPath, const std::vector<std::string>& args,
                             const std::vector<std::string>& environment, const std::function<bool()>& keepWaiting) = 0;
  // As launchProcess without waiting, but with the standard handles on
  // pipes to the program (ChildProcess). Nothing when it cannot start.
  virtual std::unique_ptr<ChildProcess> startPipedProcess(const std::string& programPath,
                                                          const std::vector<std::string>& args,
                                                          const std::vector<std::string>& environment) = 0;

  // Files. Paths are UTF-8 in the platform's own syntax.
  virtual char pathSeparator() = 0;
  // True iff path is a regular file (a disk file on Windows) of at most
  // kMaxReadFileBytes and it was read whole into *contents. Anything else (a
  // pipe, a device, a huge file) is unusable, never waited on.
  static constexpr std::size_t kMaxReadFileBytes = 1024 * 1024;
  virtual bool readFile(const std::string& path, std::string* contents) = 0;
  // Removes the temporary files that replaceFileAtomically left beside path
  // when a process died during a save ("<name>.tmp-*").
  virtual void removeStaleTemporaries(const std::string& path) = 0;
  // Whether anything (a file, a directory, a link, a device) is at path,
  // readable or not.
  virtual bool pathExists(const std::string& path) = 0;
  // Creates the directory and its missing parents; failures are ignored.
  virtual void createDirectories(const std::string& path) = 0;
  // Creates or truncates the file and writes contents.
  virtual bool writeFile(const std::string& path, const std::string& contents) = 0;
  // Replaces the file's contents all at once: the name leads to either the
  // old or the new contents whenever the process dies, never to none, and no
  // temporary file is left behind. Fails, leaving the file untouched, when
  // it exists and is read-only. On POSIX a symbolic link is followed (its
  // target is replaced) and the file keeps its permissions; on Windows it
  // keeps its attributes and takes the folder's inherited security.
  virtual bool replaceFileAtomically(const std::string& path, const std::string& contents) = 0;

  // Opens a regular file (a disk file on Windows) for appending, creating
  // it if missing; nothing for anything else (a pipe, a device, a
  // directory), never waiting on one.
  virtual std::unique_ptr<AppendFile> openForAppend(const std::string& path) = 0;

  // For each TCP connection to this program's loopback server, whether the
  // process at its client's end runs as the same user as this program;
  // nothing for one that cannot be told. The system's table is read once for
  // all of them. Never waits for another program.
  virtual std::vector<std::optional<bool>> loopbackClientsAreThisUser(
      const std::vector<LoopbackConnection>& connections) = 0;

  // Calls handler, on the failing thread, when an exception nothing handles
  // is about to end the process (SetUnhandledExceptionFilter); the process
  // then ends as it would have. The last handler set counts.
  virtual void onUnhandledException(void (*handler)(std::uint32_t exceptionCode)) = 0;

  // A switch SystemParametersInfoW reports through a BOOL (such as
  // SPI_GETCLIENTAREAANIMATION, "Show animations in Windows"); nothing when
  // it cannot be read.
  virtual std::optional<bool> SystemParametersInfoW(std::uint32_t action) = 0;

  // What the self-check reports of this machine, read now: the Windows
  // version (RtlGetVersion, which no compatibility shim alters), the
  // process's DPI awareness, each monitor (EnumDisplayMonitors,
  // GetMonitorInfoW, GetDpiForMonitor) and the free space on the drive
  // that holds `folder` (GetDiskFreeSpaceExW). What cannot be read is left
  // empty.
  virtual MachineFacts machineFacts(const std::string& folder) = 0;

  // Standard output and error; failures are ignored.
  enum class Stream { kOut, kError };
  virtual void writeStream(Stream stream, const std::string& text) = 0;
  void writeStdout(const std::string& text) { writeStream(Stream::kOut, text); }
  void writeStderr(const std::string& text) { writeStream(Stream::kError, text); }
};

}  // namespace vistrel
