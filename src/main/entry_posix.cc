// The host program's entry point: the whole program on the simulated desktop.
#include <string>
#include <vector>

#include "src/main/app.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return vistrel::vistrelMain(argv[0], args);
}
