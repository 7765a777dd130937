// Linux's TCP tables as text (/proc/net/tcp and /proc/net/tcp6): who owns
// a loopback connection's client socket. Read by the host program, and by
// the Windows program under Wine, whose clients are Linux programs that no
// Windows table names. Pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vistrel {

// The uid owning the socket clientPort -> serverPort on 127.0.0.1 in the
// table's text; nothing when no row names it.
std::optional<unsigned> loopbackClientUid(const std::string& table, std::uint16_t serverPort, std::uint16_t clientPort);

// The real uid in /proc/<pid>/status's text ("Uid:\t1000\t..."); nothing
// when there is none.
std::optional<unsigned> statusUid(const std::string& status);

}  // namespace vistrel
