// The host program's entry point: the whole program on the simulated desktop.
#include <sys/resource.h>

#include <string>
#include <vector>

#include "src/main/app.h"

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

}  // namespace

int main(int argc, char** argv) {
  raiseHandleLimit();
  std::vector<std::string> args(argv + 1, argv + argc);
  return vistrel::vistrelMain(argv[0], args);
}
