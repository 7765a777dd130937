// The program: start-up, the report modes, run mode and shutdown, all on the
// calling (initial) thread, on the OS the entry point hands in.
#pragma once

#include <string>
#include <vector>

#include "src/os/os.h"

namespace vistrel {

// Runs the program for the arguments after the program path and returns the
// exit status: 0, or 2 for a command-line error. With printAddress, run mode
// prints the control page's address on standard output (the host program).
int vistrelMain(const Os& os, const std::string& programPath, const std::vector<std::string>& args,
                bool printAddress = false);

}  // namespace vistrel
