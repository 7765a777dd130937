#include <winsock2.h>
#include <ws2tcpip.h>

#include "src/os/listener.h"

namespace vistrel {
namespace {

constexpr std::size_t kMostBytes = 64 * 1024;

// Waits for the socket to be ready for `events` until the deadline.
bool readyBy(SOCKET socket, short events, std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return false;
  WSAPOLLFD entry{socket, events, 0};
  int ready = ::WSAPoll(&entry, 1, static_cast<INT>(left.count()));
  return ready == 1 && (entry.revents & (events | POLLHUP | POLLERR));
}

// "WSAStartup": each successful call is matched by a WSACleanup.
struct WinsockUse {
  bool started = false;
  WinsockUse() {
    WSADATA data;
    started = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~WinsockUse() {
    if (started) ::WSACleanup();
  }
};

struct SocketOwner {
  SOCKET socket;
  ~SocketOwner() {
    if (socket != INVALID_SOCKET) ::closesocket(socket);
  }
};

}  // namespace

// SO_EXCLUSIVEADDRUSE: without it another process could bind the same
// address and port (even with SO_REUSEADDR) and take the traffic.
bool makeListenerExclusive(std::uintptr_t nativeSocket) {
  BOOL on = TRUE;
  return ::setsockopt(static_cast<SOCKET>(nativeSocket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                      reinterpret_cast<const char*>(&on), sizeof on) == 0;
}

std::optional<std::string> loopbackExchange(int port, std::string_view request, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  WinsockUse winsock;
  if (!winsock.started) return std::nullopt;
  SocketOwner owner{::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)};
  if (owner.socket == INVALID_SOCKET) return std::nullopt;
  // Non-blocking, so that every step waits in WSAPoll with what is left of
  // the limit ("ioctlsocket", FIONBIO).
  u_long nonBlocking = 1;
  if (::ioctlsocket(owner.socket, FIONBIO, &nonBlocking) != 0) return std::nullopt;
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(static_cast<u_short>(port));
  server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(owner.socket, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
    // "connect": a non-blocking socket reports WSAEWOULDBLOCK and becomes
    // writable once connected; a refusal shows as POLLERR or POLLHUP.
    if (::WSAGetLastError() != WSAEWOULDBLOCK || !readyBy(owner.socket, POLLOUT, deadline)) return std::nullopt;
    int error = 0;
    int size = sizeof error;
    if (::getsockopt(owner.socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0 || error != 0) {
      return std::nullopt;
    }
  }
  while (!request.empty()) {
    if (!readyBy(owner.socket, POLLOUT, deadline)) return std::nullopt;
    int sent = ::send(owner.socket, request.data(), static_cast<int>(request.size()), 0);
    if (sent == SOCKET_ERROR && ::WSAGetLastError() != WSAEWOULDBLOCK) return std::nullopt;
    if (sent > 0) request.remove_prefix(static_cast<std::size_t>(sent));
  }
  std::string answer;
  for (;;) {
    if (!readyBy(owner.socket, POLLIN, deadline)) return std::nullopt;
    char buffer[4096];
    int got = ::recv(owner.socket, buffer, sizeof buffer, 0);
    if (got == 0) return answer;
    if (got == SOCKET_ERROR && ::WSAGetLastError() != WSAEWOULDBLOCK) return std::nullopt;
    if (got > 0) answer.append(buffer, static_cast<std::size_t>(got));
    if (answer.size() > kMostBytes) return std::nullopt;
  }
}

}  // namespace vistrel
