// One TCP connection to this program's loopback server, as a system's TCP
// table names it: both ends' IPv4 addresses (host order) and ports. The
// whole of it, because any process may bind another loopback address
// (127.0.0.2) to a port another user's client holds on 127.0.0.1: only the
// four together pick out one socket.
#pragma once

#include <cstdint>
#include <tuple>

namespace vistrel {

struct LoopbackConnection {
  std::uint32_t clientAddress = 0;
  std::uint16_t clientPort = 0;
  std::uint32_t serverAddress = 0;
  std::uint16_t serverPort = 0;

  friend bool operator<(const LoopbackConnection& a, const LoopbackConnection& b) {
    return std::tie(a.clientAddress, a.clientPort, a.serverAddress, a.serverPort) <
           std::tie(b.clientAddress, b.clientPort, b.serverAddress, b.serverPort);
  }
};

}  // namespace vistrel
