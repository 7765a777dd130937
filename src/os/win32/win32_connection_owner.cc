// Who is at the other end of a loopback connection: the TCP table names the
// process that owns the client's socket ("GetExtendedTcpTable",
// TCP_TABLE_OWNER_PID_ALL), and that process's token names its user, which
// is compared with this program's ("OpenProcessToken", "GetTokenInformation"
// with TokenUser, "EqualSid"). Every call answers at once; none waits for
// the other program.
#include <winsock2.h>
// After winsock2.h, which they need.
#include <iphlpapi.h>
#include <windows.h>

#include <cstdint>
#include <optional>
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

// The process owning the IPv4 socket clientPort -> serverPort on 127.0.0.1.
std::optional<DWORD> clientProcess(std::uint16_t serverPort, std::uint16_t clientPort) {
  std::vector<BYTE> table;
  DWORD size = 0;
  DWORD result = ERROR_INSUFFICIENT_BUFFER;
  // The table may grow between the two calls: a few tries.
  for (int attempt = 0; attempt < 4 && result == ERROR_INSUFFICIENT_BUFFER; ++attempt) {
    table.resize(size);
    result = ::GetExtendedTcpTable(table.empty() ? nullptr : table.data(), &size, FALSE, AF_INET,
                                   TCP_TABLE_OWNER_PID_ALL, 0);
  }
  if (result != NO_ERROR) return std::nullopt;
  const auto* rows = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(table.data());
  const DWORD loopback = htonl(INADDR_LOOPBACK);
  for (DWORD i = 0; i < rows->dwNumEntries; ++i) {
    const MIB_TCPROW_OWNER_PID& row = rows->table[i];
    // Ports are in network order, in the low 16 bits ("MIB_TCPROW_OWNER_PID").
    if (ntohs(static_cast<u_short>(row.dwLocalPort)) == clientPort &&
        ntohs(static_cast<u_short>(row.dwRemotePort)) == serverPort && row.dwLocalAddr == loopback &&
        row.dwRemoteAddr == loopback) {
      return row.dwOwningPid;
    }
  }
  return std::nullopt;
}

bool underWine() {
  static const bool wine = ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  return wine;
}

// Under Wine every client is a Linux process (a browser or curl as much as
// a Windows program), and Wine builds its TCP table's owners by searching
// every process's descriptors, which takes long: there, Linux's own tables
// tell the client's user, the same way the host program tells it, through
// Wine's Z: drive.
std::optional<bool> linuxClientIsThisUser(std::uint16_t serverPort, std::uint16_t clientPort) {
  // procfs files report no size: they are read as they come, not through
  // readFile, which wants a disk file of a known size.
  auto readProc = [](const wchar_t* path) {
    std::string text;
    UniqueHandle file(::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    char buffer[8192];
    DWORD read = 0;
    while (file.valid() && text.size() < (4u << 20) && ::ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) &&
           read > 0) {
      text.append(buffer, read);
    }
    return text;
  };
  std::optional<unsigned> self = statusUid(readProc(L"Z:\\proc\\self\\status"));
  if (!self) return std::nullopt;
  for (const wchar_t* table : {L"Z:\\proc\\net\\tcp", L"Z:\\proc\\net\\tcp6"}) {
    if (std::optional<unsigned> uid = loopbackClientUid(readProc(table), serverPort, clientPort)) return *uid == *self;
  }
  return std::nullopt;
}

}  // namespace

std::optional<bool> loopbackClientIsThisUser(std::uint16_t serverPort, std::uint16_t clientPort) {
  if (underWine()) return linuxClientIsThisUser(serverPort, clientPort);
  std::optional<DWORD> pid = clientProcess(serverPort, clientPort);
  if (!pid) return std::nullopt;
  if (*pid == ::GetCurrentProcessId()) return true;
  std::vector<BYTE> ours, theirs;
  PSID self = userOf(::GetCurrentProcess(), &ours);
  // PROCESS_QUERY_LIMITED_INFORMATION is granted on most processes of the
  // session; one it is refused on (a protected or another user's elevated
  // process) cannot be told, and is refused by the caller.
  UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, *pid));
  if (!self || !process.valid()) return std::nullopt;
  PSID other = userOf(process.get(), &theirs);
  if (!other) return std::nullopt;
  return ::EqualSid(self, other) != FALSE;
}

}  // namespace vistrel::win32
