#include "src/os/tcp_table_text.h"

#include <cstdlib>
#include <sstream>

namespace vistrel {

std::optional<unsigned> loopbackClientUid(const std::string& table, std::uint16_t serverPort,
                                          std::uint16_t clientPort) {
  // "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid ..."
  // with addresses as hex "0100007F:C350" (IPv4, network order) or 32 hex
  // digits for IPv6 (an IPv4 loopback peer shows as ::ffff:127.0.0.1).
  std::istringstream lines(table);
  std::string line;
  std::getline(lines, line);  // the heading
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits;
    unsigned uid = 0;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid)) continue;
    auto port = [](const std::string& address) -> long {
      std::size_t colon = address.rfind(':');
      return colon == std::string::npos ? -1 : std::strtol(address.c_str() + colon + 1, nullptr, 16);
    };
    auto loopback = [](const std::string& address) {
      std::string host = address.substr(0, address.rfind(':'));
      return host == "0100007F" || host == "0000000000000000FFFF00000100007F";
    };
    if (port(local) == clientPort && port(remote) == serverPort && loopback(local) && loopback(remote)) return uid;
  }
  return std::nullopt;
}

std::optional<unsigned> statusUid(const std::string& status) {
  std::istringstream lines(status);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Uid:", 0) != 0) continue;
    std::istringstream fields(line.substr(4));
    unsigned uid = 0;
    if (fields >> uid) return uid;
  }
  return std::nullopt;
}

}  // namespace vistrel
