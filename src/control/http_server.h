// The loopback control server: the control page, /api/status and /api/action
// on 127.0.0.1 at a port the system picks.
#pragma once

#include <chrono>
#include <cstddef>

namespace vistrel {

struct ControlServerLimits {
  std::size_t maxConnections = 4096;   // further clients wait until one ends
  std::size_t headerLimit = 8 * 1024;  // bytes; more gets 431
  std::size_t bodyLimit = 64 * 1024;   // bytes; more gets 413 and runs nothing
  // Time a connection has to deliver one whole request (and to take its
  // reply), idle time before it included.
  std::chrono::milliseconds requestDeadline{10000};
  // Once this many connections are open, a connection has only headDeadline
  // to deliver a complete request head: idle sockets cannot lock people out.
  std::size_t pressureConnections = 64;
  std::chrono::milliseconds headDeadline{2000};
  // Requests that may block (an action: a save, a window move, a process
  // start) run on up to this many worker threads, started when such a
  // request comes and ended when none is left; one I/O thread reads, routes
  // and answers everything else, so a status request never waits behind an
  // action.
  int workers = 2;
};

// Opens the listener, serves it on background threads and returns the port;
// 0 when no listener could be opened. The server runs until the process ends.
int startHTTPServer(const ControlServerLimits& limits = ControlServerLimits{});

}  // namespace vistrel
