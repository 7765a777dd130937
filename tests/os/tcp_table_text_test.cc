/*
 * Checks how the user behind a loopback TCP client is found in the text of the kernel's socket
 * tables. The tables are string literals, so no real socket or account is needed.
 * loopbackClientUids turns a table and a list of connections into one uid per connection, in the
 * order asked; loopbackClientsOfUser compares such owners with a given user and fetches the tables
 * through a callback. An owner that cannot be told stays std::nullopt throughout, distinct from
 * another user's false.
 */
#include "src/os/tcp_table_text.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

// Addresses are numbers with the first octet in the highest byte. The tables print the same
// address with its bytes reversed, 0100007F, but ports as plain hex: C350 is 50000.
constexpr std::uint32_t kLoopback = 0x7F000001;   // 127.0.0.1
constexpr std::uint32_t kLoopback2 = 0x7F000002;  // 127.0.0.2

// Rows as the kernel writes them: the client's socket is the one whose
// local end is the client's address and port and whose remote end is the
// server's. Another account may bind another loopback address to a port a
// client of this user holds: only the whole connection names one socket.
TEST(TcpTableText, FindsTheOwnerOfEachClientSocketByTheWholeConnection) {
  // Rows 1 and 2 are the two ends of one connection, owned by 1000 and 0. Rows 1 and 3 differ only
  // in the local address and the owner. The state after the addresses is 0A for a listener, 01 for
  // an established connection and 06 for TIME_WAIT.
  const std::string tcp =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
      "   0: 0100007F:C350 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 1 1\n"
      "   1: 0100007F:D431 0100007F:C350 01 00000000:00000000 00:00000000 00000000  1000        0 2 1\n"
      "   2: 0100007F:C350 0100007F:D431 01 00000000:00000000 00:00000000 00000000     0        0 3 1\n"
      "   3: 0200007F:D431 0100007F:C350 01 00000000:00000000 00:00000000 00000000  1001        0 4 1\n"
      "   4: 0100007F:C350 0200007F:D431 01 00000000:00000000 00:00000000 00000000     0        0 5 1\n"
      "   5: 0A00000F:D432 0100007F:C350 01 00000000:00000000 00:00000000 00000000  1002        0 6 1\n"
      "   6: 0100007F:D434 0100007F:C350 06 00000000:00000000 03:00001770 00000000     0        0 0 3\n"
      "   7: 0100007F:D435 0100007F:C351 01 00000000:00000000 00:00000000 00000000  1003        0 7 1\n";
  struct Case {
    const char* why;
    // Client address and port, then server address and port, matching the local and remote columns
    // of the client's own row.
    LoopbackConnection connection;
    std::optional<unsigned> uid;
  };
  // Two cases match a row in all four fields and must still give no owner: the TIME_WAIT row and
  // the listener. Both rows show uid 0, which would otherwise pass for root.
  const Case cases[] = {
      {"the client's row, not the server's", {kLoopback, 0xD431, kLoopback, 0xC350}, 1000u},
      {"the same port on 127.0.0.2 is another socket", {kLoopback2, 0xD431, kLoopback, 0xC350}, 1001u},
      {"another address", {0x0F00000A, 0xD432, kLoopback, 0xC350}, 1002u},
      {"no row from that address", {0x7F000003, 0xD431, kLoopback, 0xC350}, std::nullopt},
      {"a TIME_WAIT row names no owner", {kLoopback, 0xD434, kLoopback, 0xC350}, std::nullopt},
      {"to another server", {kLoopback, 0xD435, kLoopback, 0xC350}, std::nullopt},
      {"to another server's address", {kLoopback, 0xD431, kLoopback2, 0xC350}, std::nullopt},
      {"the listener is no client", {kLoopback, 0xC350, 0, 0}, std::nullopt},
  };
  std::vector<LoopbackConnection> all;
  for (const Case& c : cases) {
    EXPECT_EQ(loopbackClientUids(tcp, {c.connection}), std::vector<std::optional<unsigned>>{c.uid}) << c.why;
    all.push_back(c.connection);
  }
  // Asked together, the answers must keep the order of the requests, with the unknown ones holding
  // their places. The size is asserted first because the loop indexes both lists.
  std::vector<std::optional<unsigned>> together = loopbackClientUids(tcp, all);
  ASSERT_EQ(together.size(), all.size());
  for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(together[i], cases[i].uid) << "in one pass: " << cases[i].why;

  const std::string tcp6 =
      "  sl  local_address                         remote_address                        st tx_queue rx_queue tr "
      "tm->when retrnsmt   uid  timeout inode\n"
      "   0: 0000000000000000FFFF00000100007F:D433 0000000000000000FFFF00000100007F:C350 01 00000000:00000000 "
      "00:00000000 00000000   999        0 5 1\n"
      "   1: 0000000000000000FFFF00000200007F:D433 0000000000000000FFFF00000100007F:C350 01 00000000:00000000 "
      "00:00000000 00000000   998        0 6 1\n"
      "   2: 00000000000000000000000001000000:D433 0000000000000000FFFF00000100007F:C350 01 00000000:00000000 "
      "00:00000000 00000000   997        0 7 1\n";
  EXPECT_EQ(loopbackClientUids(tcp6, {{kLoopback, 0xD433, kLoopback, 0xC350}, {kLoopback2, 0xD433, kLoopback, 0xC350}}),
            (std::vector<std::optional<unsigned>>{999u, 998u}));
  // Even an empty table gives one entry per request, so callers can index the result by
  // connection.
  EXPECT_EQ(loopbackClientUids("", {{kLoopback, 2, kLoopback, 1}}), std::vector<std::optional<unsigned>>{std::nullopt});
  EXPECT_EQ(loopbackClientUids("heading\ngarbage line\n", {{kLoopback, 2, kLoopback, 1}}),
            std::vector<std::optional<unsigned>>{std::nullopt});

  // The Uid line of a Linux status file holds the real, effective, saved and file system ids.
  // Without that line the answer is std::nullopt, not 0, which would mean root.
  EXPECT_EQ(statusUid("Name:\twine\nUid:\t1000\t1000\t1000\t1000\nGid:\t1000\n"), 1000u);
  EXPECT_EQ(statusUid("Name:\tx\n"), std::nullopt);
}

// The IPv6 table is read only for the clients the IPv4 one does not name.
TEST(TcpTableText, ReadsTheIpv6TableOnlyForClientsLeftUnknown) {
  const std::string tcp =
      "heading\n"
      "   1: 0100007F:D431 0100007F:C350 01 00000000:00000000 00:00000000 00000000  1000        0 2 1\n";
  const std::string tcp6 =
      "heading\n"
      "   0: 0000000000000000FFFF00000100007F:D433 0000000000000000FFFF00000100007F:C350 01 00000000:00000000 "
      "00:00000000 00000000  1001        0 5 1\n";
  int reads6 = 0;
  auto read = [&](bool ipv6) {
    // The flag adds 1 for an IPv6 read and 0 for an IPv4 one.
    reads6 += ipv6;
    return ipv6 ? tcp6 : tcp;
  };
  LoopbackConnection mine{kLoopback, 0xD431, kLoopback, 0xC350};
  LoopbackConnection v6{kLoopback, 0xD433, kLoopback, 0xC350};
  LoopbackConnection none{kLoopback, 0xD439, kLoopback, 0xC350};
  EXPECT_EQ(loopbackClientsOfUser(1000, {mine}, read), std::vector<std::optional<bool>>{true});
  EXPECT_EQ(reads6, 0);
  // mine is in the IPv4 table under 1000. v6 is only in the IPv6 table, under 1001, so it is known
  // to be another user's. none is in neither and stays unknown.
  EXPECT_EQ(loopbackClientsOfUser(1000, {mine, v6, none}, read),
            (std::vector<std::optional<bool>>{true, false, std::nullopt}));
  // Two clients were left over, yet one read of the IPv6 table serves both.
  EXPECT_EQ(reads6, 1);
}

}  // namespace
}  // namespace vistrel
