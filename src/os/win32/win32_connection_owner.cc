// Who is at the other end of loopback connections: the TCP table names the
// process that owns each client's socket ("GetExtendedTcpTable",
// TCP_TABLE_OWNER_PID_ALL, rows as in "MIB_TCPROW_OWNER_PID"), and that
// process's token names its user, which is compared with this program's
// ("OpenProcessToken", "GetTokenInformation" with TokenUser, "EqualSid").
// Every call answers at once; none waits for the other program.
#include <winsock2.h>
// After winsock2.h, which they need.
#include <iphlpapi.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "src/os/tcp_table_text.h"
#include "src/os/win32/win32_owners.h"
#include "src/os/win32/win32_system.h"

namespace vistrel::win32 {
namespace {

// The process's user SID, copied into *buffer; nothing when it cannot be read.
PSID userOf(HANDLE process, std::vector<BYTE>* buffer) {
  UniqueHandle token;
  if (!::OpenProcessToken(process, TOKEN_QUERY, token.put())) return nullptr;
  DWORD size = 0;
  ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  if (size == 0) return nullptr;
  buffer->resize(size);
  if (!::GetTokenInformation(token.get(), TokenUser, buffer->data(), size, &size)) return nullptr;
  return reinterpret_cast<TOKEN_USER*>(buffer->data())->User.Sid;
}

// This program's user, read once: it cannot change while the program runs.
PSID thisUser() {
  static std::vector<BYTE> buffer;
  static const PSID self = userOf(::GetCurrentProcess(), &buffer);
  return self;
}

// The IPv4 TCP table with owners; empty when it cannot be read.
std::vector<BYTE> ownerTable() {
  std::vector<BYTE> table;
  DWORD size = 0;
  DWORD result = ERROR_INSUFFICIENT_BUFFER;
  // The table may grow between the two calls: a few tries, each with room
  // for some more rows.
  for (int attempt = 0; attempt < 4 && result == ERROR_INSUFFICIENT_BUFFER; ++attempt) {
    table.resize(size == 0 ? 0 : size + 64 * sizeof(MIB_TCPROW_OWNER_PID));
    size = static_cast<DWORD>(table.size());
    result = ::GetExtendedTcpTable(table.empty() ? nullptr : table.data(), &size, FALSE, AF_INET,
                                   TCP_TABLE_OWNER_PID_ALL, 0);
  }
  if (result != NO_ERROR) table.clear();
  return table;
}

// The process owning each connection's client socket: the row whose local
// end is the client's address and port and whose remote end is the
// server's. Addresses and ports are in network order, the ports in the low
// 16 bits ("MIB_TCPROW_OWNER_PID").
std::vector<std::optional<DWORD>> clientProcesses(const std::vector<LoopbackConnection>& connections) {
  std::vector<std::optional<DWORD>> pids(connections.size());
  std::vector<BYTE> table = ownerTable();
  if (table.empty()) return pids;
  std::map<LoopbackConnection, std::size_t> wanted;
  for (std::size_t i = 0; i < connections.size(); ++i) wanted.emplace(connections[i], i);
  const auto* rows = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(table.data());
  for (DWORD i = 0; i < rows->dwNumEntries; ++i) {
    const MIB_TCPROW_OWNER_PID& row = rows->table[i];
    // A TIME_WAIT row belongs to no process any more.
    if (row.dwState == MIB_TCP_STATE_LISTEN || row.dwState == MIB_TCP_STATE_TIME_WAIT) continue;
    LoopbackConnection key{ntohl(row.dwLocalAddr), ntohs(static_cast<u_short>(row.dwLocalPort)),
                           ntohl(row.dwRemoteAddr), ntohs(static_cast<u_short>(row.dwRemotePort))};
    auto found = wanted.find(key);
    if (found != wanted.end()) pids[found->second] = row.dwOwningPid;
  }
  return pids;
}

// Whether the process runs as this program's user; nothing when that
// cannot be told. PROCESS_QUERY_LIMITED_INFORMATION is granted on most
// processes of the session; one it is refused on (a protected or another
// user's elevated process) cannot be told, and is refused by the caller.
std::optional<bool> runsAsThisUser(DWORD pid) {
  if (pid == ::GetCurrentProcessId()) return true;
  PSID self = thisUser();
  UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!self || !process.valid()) return std::nullopt;
  std::vector<BYTE> theirs;
  PSID other = userOf(process.get(), &theirs);
  if (!other) return std::nullopt;
  return ::EqualSid(self, other) != FALSE;
}

bool underWine() {
  static const bool wine = ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  return wine;
}

// procfs files report no size: they are read as they come, not through
// readFile, which wants a disk file of a known size.
std::string readProc(const wchar_t* path) {
  std::string text;
  UniqueHandle file(::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  std::vector<char> buffer(64 * 1024);
  DWORD read = 0;
  while (file.valid() && text.size() < (16u << 20) &&
         ::ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr) && read > 0) {
    text.append(buffer.data(), read);
  }
  return text;
}

// Under Wine every client is a Linux process (a browser or curl as much as
// a Windows program), and Wine builds its TCP table's owners by searching
// every process's descriptors, which takes long: there, Linux's own tables
// tell the clients' users, the same way the host program tells them,
// through Wine's Z: drive.
std::vector<std::optional<bool>> linuxClientsAreThisUser(const std::vector<LoopbackConnection>& connections) {
  static const std::optional<unsigned> self = statusUid(readProc(L"Z:\\proc\\self\\status"));
  if (!self) return std::vector<std::optional<bool>>(connections.size());
  return loopbackClientsOfUser(
      *self, connections, [](bool ipv6) { return readProc(ipv6 ? L"Z:\\proc\\net\\tcp6" : L"Z:\\proc\\net\\tcp"); });
}

}  // namespace

std::vector<std::optional<bool>> loopbackClientsAreThisUser(const std::vector<LoopbackConnection>& connections) {
  if (underWine()) return linuxClientsAreThisUser(connections);
  std::vector<std::optional<DWORD>> pids = clientProcesses(connections);
  std::vector<std::optional<bool>> answers(connections.size());
  // A browser holds many of the connections: each process is asked once.
  std::map<DWORD, std::optional<bool>> byProcess;
  for (std::size_t i = 0; i < pids.size(); ++i) {
    if (!pids[i]) continue;
    auto known = byProcess.find(*pids[i]);
    if (known == byProcess.end()) known = byProcess.emplace(*pids[i], runsAsThisUser(*pids[i])).first;
    answers[i] = known->second;
  }
  return answers;
}

}  // namespace vistrel::win32
