#include "src/os/posix/posix_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>

#include "src/base/line_buffer.h"

extern char** environ;

namespace vistrel::posix {
namespace {

// posix_spawn's argument and environment arrays, over strings they own.
struct SpawnArrays {
  SpawnArrays(const std::string& programPath, const std::vector<std::string>& args,
              const std::vector<std::string>& environment)
      : argvStorage{programPath}, envStorage(environment) {
    argvStorage.insert(argvStorage.end(), args.begin(), args.end());
    for (std::string& a : argvStorage) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : envStorage) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
  std::vector<std::string> argvStorage, envStorage;
  std::vector<char*> argv, envp;
};

}  // namespace

std::vector<std::string> processEnvironment() {
  std::vector<std::string> entries;
  for (char** entry = environ; entry && *entry; ++entry) entries.emplace_back(*entry);
  return entries;
}

std::optional<std::string> findOnSearchPath(const std::string& program, const std::string& pathValue) {
  if (program.empty() || program.find('/') != std::string::npos) return std::nullopt;
  std::size_t start = 0;
  while (start <= pathValue.size()) {
    std::size_t end = pathValue.find(':', start);
    if (end == std::string::npos) end = pathValue.size();
    std::string dir = pathValue.substr(start, end - start);
    start = end + 1;
    if (dir.empty() || dir[0] != '/') continue;  // "" and relative entries would mean the current directory
    std::string candidate = dir + "/" + program;
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return std::nullopt;
}

bool launchProcess(const std::string& programPath, const std::vector<std::string>& args,
                   const std::vector<std::string>& environment, const std::function<bool()>& keepWaiting) {
  SpawnArrays arrays(programPath, args, environment);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, programPath.c_str(), &actions, nullptr, arrays.argv.data(), arrays.envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;

  auto reap = [pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  };
  if (!keepWaiting) {
    std::thread(reap).detach();
    return true;
  }
  // No wait on a child that also watches another condition: it is looked
  // at every 20 ms.
  for (;;) {
    int status = 0;
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) return true;
    if (!keepWaiting()) {
      ::kill(pid, SIGKILL);
      reap();
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

namespace {

class PosixChild final : public ChildProcess {
 public:
  PosixChild(pid_t pid, int input, int output, int error) : pid_(pid), input_(input), output_(output), error_(error) {}
  ~PosixChild() override {
    for (int fd : {input_, output_, error_}) ::close(fd);
    pid_t pid = pid_;
    std::thread([pid] {  // the child ends once it reads the end of its input
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    })
        .detach();
  }

  // The input is non-blocking: a full pipe is waited on with poll, never
  // longer than the limit.
  bool write(const std::string& bytes, std::chrono::milliseconds limit) override {
    auto deadline = std::chrono::steady_clock::now() + limit;
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(input_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd ready{input_, POLLOUT, 0};
        ::poll(&ready, 1, static_cast<int>(left.count()));
        continue;
      }
      if (n <= 0) return false;  // EPIPE: SIGPIPE is ignored, see startPipedProcess
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  void terminate() override { ::kill(pid_, SIGKILL); }

  // The deadline is looked at after every chunk: a child that never stops
  // writing cannot hold the reader past it.
  std::optional<std::string> readLine(std::chrono::milliseconds timeout, bool* closed) override {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (std::optional<std::string> line = lines_.take()) return line;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd ready{output_, POLLIN, 0};
      int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
      if (polled < 0 && errno == EINTR) continue;
      if (polled <= 0) return std::nullopt;
      char chunk[4096];
      ssize_t n = ::read(output_, chunk, sizeof chunk);
      if (n <= 0) {
        *closed = true;
        return std::nullopt;
      }
      lines_.add(std::string_view(chunk, static_cast<std::size_t>(n)));
    }
  }

  std::size_t linesCut() override { return lines_.cutLines(); }

  // What a flood leaves beyond the limit stays in the pipe.
  std::string errorOutput() override {
    std::string text;
    char chunk[4096];
    while (text.size() < kErrorLimit) {
      pollfd ready{error_, POLLIN, 0};
      if (::poll(&ready, 1, 0) <= 0) break;
      std::size_t room = kErrorLimit - text.size();
      ssize_t n = ::read(error_, chunk, room < sizeof chunk ? room : sizeof chunk);
      if (n <= 0) break;
      text.append(chunk, static_cast<std::size_t>(n));
    }
    return text;
  }

 private:
  pid_t pid_;
  int input_, output_, error_;
  LineBuffer lines_{kLineLimit};
};

}  // namespace

std::unique_ptr<ChildProcess> startPipedProcess(const std::string& programPath, const std::vector<std::string>& args,
                                                const std::vector<std::string>& environment) {
  // A write to a child that has gone must fail, not end the program.
  static std::once_flag ignorePipeSignal;
  std::call_once(ignorePipeSignal, [] { ::signal(SIGPIPE, SIG_IGN); });
  int input[2], output[2], error[2];
  if (::pipe2(input, O_CLOEXEC) != 0) return nullptr;
  if (::pipe2(output, O_CLOEXEC) != 0) {
    ::close(input[0]);
    ::close(input[1]);
    return nullptr;
  }
  if (::pipe2(error, O_CLOEXEC) != 0) {
    for (int fd : {input[0], input[1], output[0], output[1]}) ::close(fd);
    return nullptr;
  }
  SpawnArrays arrays(programPath, args, environment);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_adddup2(&actions, error[1], 2);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, programPath.c_str(), &actions, nullptr, arrays.argv.data(), arrays.envp.data());
  posix_spawn_file_actions_destroy(&actions);
  for (int fd : {input[0], output[1], error[1]}) ::close(fd);
  if (rc != 0) {
    for (int fd : {input[1], output[0], error[0]}) ::close(fd);
    return nullptr;
  }
  ::fcntl(input[1], F_SETFL, ::fcntl(input[1], F_GETFL) | O_NONBLOCK);  // writes wait only as long as asked
  return std::make_unique<PosixChild>(pid, input[1], output[0], error[0]);
}

bool readFile(const std::string& path, std::string* contents, std::size_t maxBytes) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<std::size_t>(info.st_size) > maxBytes) {
    ::close(fd);
    return false;
  }
  std::string data;
  char buffer[8192];
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    if (n == 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
    if (data.size() > maxBytes) {  // it grew while being read
      ok = false;
      break;
    }
  }
  ::close(fd);
  if (ok) *contents = std::move(data);
  return ok;
}

void removeStaleTemporaries(const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::string directory = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp-";
  DIR* dir = ::opendir(directory.c_str());
  if (!dir) return;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name.rfind(prefix, 0) == 0) ::unlink((directory + "/" + name).c_str());
  }
  ::closedir(dir);
}

bool pathExists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

void createDirectories(const std::string& path) {
  for (std::size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      std::string prefix = path.substr(0, i);
      ::mkdir(prefix.c_str(), 0755);  // existing directories fail harmlessly
    }
  }
}

namespace {

bool writeAll(int fd, const std::string& contents, std::size_t limit) {
  std::size_t written = 0;
  while (written < contents.size()) {
    if (written >= limit) return false;
    std::size_t chunk = std::min(contents.size() - written, limit - written);
    ssize_t n = ::write(fd, contents.data() + written, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

std::atomic<unsigned> g_tempCounter{0};

}  // namespace

namespace {

// The open file's descriptor and size, or nothing for anything but a
// regular file.
std::optional<std::pair<int, std::uint64_t>> openRegularForAppend(const std::string& path) {
  // O_NONBLOCK: opening a FIFO for writing would otherwise wait for a reader.
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  ::fcntl(fd, F_SETFL, O_APPEND);
  return std::pair(fd, static_cast<std::uint64_t>(info.st_size));
}

class PosixAppendFile final : public AppendFile {
 public:
  PosixAppendFile(std::string path, int fd, std::uint64_t size) : path_(std::move(path)), fd_(fd), size_(size) {}
  ~PosixAppendFile() override {
    if (fd_ >= 0) ::close(fd_);
  }
  PosixAppendFile(const PosixAppendFile&) = delete;
  PosixAppendFile& operator=(const PosixAppendFile&) = delete;

  bool append(const std::string& bytes) override {
    bool ok = fd_ >= 0 && writeAll(fd_, bytes, bytes.size());
    if (ok) size_ += bytes.size();
    return ok;
  }
  std::uint64_t size() override { return size_; }
  void flush() override {
    if (fd_ >= 0) ::fsync(fd_);
  }
  bool moveAsideTo(const std::string& older) override {
    bool moved = ::rename(path_.c_str(), older.c_str()) == 0;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    size_ = 0;
    if (std::optional<std::pair<int, std::uint64_t>> opened = openRegularForAppend(path_)) {
      std::tie(fd_, size_) = *opened;
    }
    return moved && fd_ >= 0;
  }

 private:
  std::string path_;
  int fd_;  // -1 once a new file could not be opened
  std::uint64_t size_;
};

}  // namespace

std::unique_ptr<AppendFile> openForAppend(const std::string& path) {
  std::optional<std::pair<int, std::uint64_t>> opened = openRegularForAppend(path);
  if (!opened) return nullptr;
  return std::make_unique<PosixAppendFile>(path, opened->first, opened->second);
}

namespace {

// A procfs file, which reports no size, read as it comes.
std::string readProcFile(const char* path) {
  std::string text;
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[64 * 1024];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR);) {
    if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

}  // namespace

std::vector<std::optional<bool>> loopbackClientsAreThisUser(const std::vector<LoopbackConnection>& connections) {
  static const unsigned self = ::getuid();
  return loopbackClientsOfUser(self, connections,
                               [](bool ipv6) { return readProcFile(ipv6 ? "/proc/net/tcp6" : "/proc/net/tcp"); });
}

bool writeFile(const std::string& path, const std::string& contents) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = writeAll(fd, contents, contents.size());
  return ::close(fd) == 0 && ok;
}

// Where a save must land: a symbolic link's target (so the link stays a
// link, and the settings stay where it points), else the path itself.
std::string resolveLinks(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 16; ++hops) {
    char target[4096];
    ssize_t n = ::readlink(current.c_str(), target, sizeof target - 1);
    if (n < 0) return current;
    std::string next(target, static_cast<std::size_t>(n));
    if (next.empty() || next[0] != '/') {
      std::size_t slash = current.rfind('/');
      next = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + next;
    }
    current = next;
  }
  return current;
}

namespace {

// The rename itself is made durable by syncing the folder that holds the
// name: until then a power cut may bring back the old entry, or on some file
// systems neither (fsync(2): "Calling fsync() does not necessarily ensure
// that the entry in the directory containing the file has also reached
// disk"). Failure is ignored: the new contents are in place either way.
void syncFolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool replaceFileAtomically(const std::string& linkOrPath, const std::string& contents, std::size_t failAfterBytes) {
  std::string path = resolveLinks(linkOrPath);
  // A link is followed only to a regular file (or to none yet): a device, a
  // FIFO or a directory is never renamed over (a view.json linked to
  // /dev/zero would otherwise replace the device node), nor is a chain of
  // links too long to follow.
  struct stat existing {};
  bool exists = ::lstat(path.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) return false;
  // A read-only settings file stays as it is, as an in-place write would
  // leave it (root could otherwise rename over it).
  if (exists && (existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;

  std::string temp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(g_tempCounter++);
  // The new file starts private and takes the old one's permissions before
  // it replaces it: a 0600 file stays 0600.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0644);
  if (fd < 0) return false;
  if (exists) ::fchmod(fd, existing.st_mode & 07777);
  bool ok = writeAll(fd, contents, failAfterBytes) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  syncFolderOf(path);
  return true;
}

}  // namespace vistrel::posix
