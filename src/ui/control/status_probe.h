// Asks a running program for its status: what -status adds when one runs.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace vistrel {

// What a running program says of itself.
struct RunningProgram {
  int port = 0;
  std::string stageText;    // what is on stage, in words
  std::string lastMessage;  // the last thing done
  bool magActive = false;
  double extraZoom = 1;
};

// GET /api/status from the control server at 127.0.0.1:port; nothing when
// nothing answers within `limit` or the answer is not a status reply
// (another program holds the port).
std::optional<RunningProgram> fetchRunningStatus(int port, std::chrono::milliseconds limit);

}  // namespace vistrel
