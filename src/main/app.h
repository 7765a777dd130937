// The program: start-up, the report modes, run mode and shutdown, all on the
// calling (initial) thread.
#pragma once

#include <string>
#include <vector>

namespace vistrel {

// Runs the program for the arguments after the program path and returns the
// exit status: 0, or 2 for a command-line error.
int vistrelMain(const std::string& programPath, const std::vector<std::string>& args);

}  // namespace vistrel
