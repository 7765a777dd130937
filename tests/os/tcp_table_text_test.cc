#include "src/os/tcp_table_text.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

// Rows as the kernel writes them: the client's socket is the one whose
// local port is the client's and remote port the server's, on 127.0.0.1.
TEST(TcpTableText, FindsTheOwnerOfALoopbackClientSocket) {
  const std::string tcp =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
      "   0: 0100007F:C350 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 1 1\n"
      "   1: 0100007F:D431 0100007F:C350 01 00000000:00000000 00:00000000 00000000  1000        0 2 1\n"
      "   2: 0100007F:C350 0100007F:D431 01 00000000:00000000 00:00000000 00000000     0        0 3 1\n"
      "   3: 0A00000F:D432 0100007F:C350 01 00000000:00000000 00:00000000 00000000  1001        0 4 1\n";
  EXPECT_EQ(loopbackClientUid(tcp, 0xC350, 0xD431), 1000u) << "the client's row, not the server's";
  EXPECT_EQ(loopbackClientUid(tcp, 0xC350, 0xD432), std::nullopt) << "not a loopback address";
  EXPECT_EQ(loopbackClientUid(tcp, 0xC351, 0xD431), std::nullopt);
  const std::string tcp6 =
      "  sl  local_address                         remote_address                        st tx_queue rx_queue tr "
      "tm->when retrnsmt   uid  timeout inode\n"
      "   0: 0000000000000000FFFF00000100007F:D433 0000000000000000FFFF00000100007F:C350 01 00000000:00000000 "
      "00:00000000 00000000   999        0 5 1\n";
  EXPECT_EQ(loopbackClientUid(tcp6, 0xC350, 0xD433), 999u);
  EXPECT_EQ(loopbackClientUid("", 1, 2), std::nullopt);
  EXPECT_EQ(loopbackClientUid("heading\ngarbage line\n", 1, 2), std::nullopt);

  EXPECT_EQ(statusUid("Name:\twine\nUid:\t1000\t1000\t1000\t1000\nGid:\t1000\n"), 1000u);
  EXPECT_EQ(statusUid("Name:\tx\n"), std::nullopt);
}

}  // namespace
}  // namespace vistrel
