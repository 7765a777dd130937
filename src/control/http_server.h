// The loopback control server: the control page, /api/status and /api/action
// on 127.0.0.1 at a port the system picks.
#pragma once

#include <chrono>
#include <cstddef>

namespace vistrel {

struct ControlServerLimits {
  std::size_t maxConnections = 128;    // further clients wait until one ends
  std::size_t headerLimit = 8 * 1024;  // bytes; more gets 431
  std::size_t bodyLimit = 64 * 1024;   // bytes; more gets 413 and runs nothing
  // Time a connection has to deliver one whole request (and to take its
  // reply), idle time before it included.
  std::chrono::milliseconds requestDeadline{10000};
  int threads = 4;
};

// Opens the listener, serves it on background threads and returns the port;
// 0 when no listener could be opened. The server runs until the process ends.
int startHTTPServer(const ControlServerLimits& limits = ControlServerLimits{});

}  // namespace vistrel
