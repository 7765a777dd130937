// The loopback control server: the control page, /api/status and /api/action
// on 127.0.0.1, at the port it had last time when that one is free, else at
// one the system picks. One I/O thread reads, routes and
// answers; requests that may wait run on the App's background workers, and
// the check of who is at the other end (a read of the system's TCP table for
// each batch of new connections) on a thread of the server's own.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>

#include "src/ui/control/api.h"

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
  // How long stop() waits for requests still running on workers.
  std::chrono::milliseconds stopWait{5000};
};

class ControlServer {
 public:
  // Opens the listener (on preferredPort when it is free, else on a port the
  // system picks) and serves it on a thread of its own; nothing when no
  // listener could be opened.
  static std::unique_ptr<ControlServer> start(ControlApi& api, const ControlServerLimits& limits = {},
                                              int preferredPort = 0);
  // Stops the server (see stop()).
  ~ControlServer();
  ControlServer(const ControlServer&) = delete;
  ControlServer& operator=(const ControlServer&) = delete;

  int port() const { return port_; }

  // Closes the listener and every connection and joins the I/O thread,
  // waiting up to limits.stopWait for requests still running on workers.
  // One that outlives it (an action waiting for a window that stopped
  // answering) keeps what it needs, which is then never freed.
  void stop();

 private:
  struct Running;
  explicit ControlServer(std::unique_ptr<Running> running, int port);

  std::unique_ptr<Running> running_;
  int port_;
};

}  // namespace vistrel
