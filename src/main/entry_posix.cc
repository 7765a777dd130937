// The host program's entry point: the whole program on the simulated desktop.
#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "src/main/vistrel_main.h"
#include "src/os/sim/sim_os.h"

namespace {

// Windows sets no per-process limit on sockets as low as Linux's usual soft
// limit of 1,024 handles; the host program stands in for the Windows one
// under load (thousands of connections), so it takes what the hard limit allows.
void raiseHandleLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

// The settings live under the home directory, which the program takes from
// USERPROFILE as Windows sets it. Started on Linux, where only HOME is set,
// it takes HOME (or the account's home), never the current folder.
void takeHomeFromPosix(vistrel::SimSystem& system) {
  if (!system.getEnv("USERPROFILE").empty()) return;
  std::string home = system.getEnv("HOME");
  if (home.empty()) {
    if (const passwd* account = getpwuid(getuid()); account && account->pw_dir) home = account->pw_dir;
  }
  if (!home.empty()) system.setEnv("USERPROFILE", home);
}

// For kill tests, the simulated desktop can outlive the program:
// VISTREL_SIM_DESKTOP names the file that keeps its windows, and
// VISTREL_SIM_MOVE_MS how long each move takes.
void keepDesktopIfAsked(vistrel::SimOs& sim) {
  const char* path = std::getenv("VISTREL_SIM_DESKTOP");
  if (!path || !*path) return;
  const char* moveTime = std::getenv("VISTREL_SIM_MOVE_MS");
  sim.scene.persistWindows(path, std::chrono::milliseconds(moveTime ? std::atoi(moveTime) : 0));
}

}  // namespace

int main(int argc, char** argv) {
  raiseHandleLimit();
  static vistrel::SimOs sim;  // outlives every thread of the program
  vistrel::setUpDefaultScene(sim.scene);
  keepDesktopIfAsked(sim);
  takeHomeFromPosix(sim.system);
  std::vector<std::string> args(argv + 1, argv + argc);
  return vistrel::vistrelMain(sim.os(), argv[0], args, /*printAddress=*/true);
}
