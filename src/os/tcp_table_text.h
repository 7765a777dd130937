// Linux's TCP tables as text (/proc/net/tcp and /proc/net/tcp6): who owns
// a loopback connection's client socket. Read by the host program, and by
// the Windows program under Wine, whose clients are Linux programs that no
// Windows table names. Pure.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/os/loopback_connection.h"

namespace vistrel {

// For each connection, the uid owning its client socket in the table's
// text: the row whose local end is the client's address and port and whose
// remote end is the server's. Nothing for one that no row names. One pass
// over the table, however many connections are asked about.
std::vector<std::optional<unsigned>> loopbackClientUids(std::string_view table,
                                                        const std::vector<LoopbackConnection>& connections);

// For each connection, whether its client's socket belongs to `user`: from
// the IPv4 table's text, and for the clients it does not name (an IPv6
// socket reaching the IPv4 server, as ::ffff:127.0.0.1) from the IPv6
// table's, read only then. Nothing for one neither names.
std::vector<std::optional<bool>> loopbackClientsOfUser(unsigned user,
                                                       const std::vector<LoopbackConnection>& connections,
                                                       const std::function<std::string(bool ipv6)>& readTable);

// The real uid in /proc/<pid>/status's text ("Uid:\t1000\t..."); nothing
// when there is none.
std::optional<unsigned> statusUid(const std::string& status);

}  // namespace vistrel
