// The POSIX side of the host build: child processes, files and the
// environment, used by the simulated desktop.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/os/loopback_connection.h"
#include "src/os/system.h"
#include "src/os/tcp_table_text.h"

namespace vistrel::posix {

// The process's environment as "NAME=value" entries.
std::vector<std::string> processEnvironment();

// Looks program up in the absolute directories of pathValue (':'-separated);
// empty and relative entries are skipped, so the current directory is never
// searched. Returns the full path of the first executable regular file.
std::optional<std::string> findOnSearchPath(const std::string& program, const std::string& pathValue);

// Spawns programPath with args (argv[0] is the path itself) and the
// environment, standard handles on /dev/null. With keepWaiting, reaps the
// child before returning, killing it once keepWaiting() answers false;
// otherwise a detached thread reaps it.
bool launchProcess(const std::string& programPath, const std::vector<std::string>& args,
                   const std::vector<std::string>& environment, const std::function<bool()>& keepWaiting);

// As launchProcess without waiting, the standard handles on pipes.
std::unique_ptr<ChildProcess> startPipedProcess(const std::string& programPath, const std::vector<std::string>& args,
                                                const std::vector<std::string>& environment);

bool readFile(const std::string& path, std::string* contents, std::size_t maxBytes);
void removeStaleTemporaries(const std::string& path);
bool pathExists(const std::string& path);
void createDirectories(const std::string& path);
bool writeFile(const std::string& path, const std::string& contents);

std::unique_ptr<AppendFile> openForAppend(const std::string& path);

// The owner of each client's socket from the kernel's TCP tables
// (/proc/net/tcp and tcp6: local and remote address:port in hex, then the
// owner's uid), compared with this process's user; each table read once.
std::vector<std::optional<bool>> loopbackClientsAreThisUser(const std::vector<LoopbackConnection>& connections);

// Writes a temporary file beside path, flushes it to disk and renames it over
// path. failAfterBytes simulates a write that fails part way (tests).
bool replaceFileAtomically(const std::string& path, const std::string& contents,
                           std::size_t failAfterBytes = static_cast<std::size_t>(-1));

}  // namespace vistrel::posix
