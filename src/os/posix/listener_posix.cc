#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "src/os/listener.h"

namespace vistrel {
namespace {

constexpr std::size_t kMostBytes = 64 * 1024;

// Waits for the socket to be ready for `events` until the deadline.
bool readyBy(int socket, short events, std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return false;
  pollfd entry{socket, events, 0};
  int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
  return ready == 1 && (entry.revents & (events | POLLHUP | POLLERR));
}

}  // namespace

// A Linux listener is the only one on its port whatever its options (no
// SO_REUSEPORT here). SO_REUSEADDR lets a restart bind the port again while
// the connections the last run closed wait out TIME_WAIT, which would
// otherwise refuse the bind for a minute and move the page elsewhere.
bool makeListenerExclusive(std::uintptr_t nativeSocket) {
  int on = 1;
  return ::setsockopt(static_cast<int>(nativeSocket), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0;
}

std::optional<std::string> loopbackExchange(int port, std::string_view request, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (socket < 0) return std::nullopt;
  struct Closer {
    int socket;
    ~Closer() { ::close(socket); }
  } closer{socket};
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(static_cast<std::uint16_t>(port));
  server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(socket, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
    if (errno != EINPROGRESS || !readyBy(socket, POLLOUT, deadline)) return std::nullopt;
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) return std::nullopt;
  }
  while (!request.empty()) {
    if (!readyBy(socket, POLLOUT, deadline)) return std::nullopt;
    ssize_t sent = ::send(socket, request.data(), request.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno != EAGAIN && errno != EINTR) return std::nullopt;
    if (sent > 0) request.remove_prefix(static_cast<std::size_t>(sent));
  }
  std::string answer;
  for (;;) {
    if (!readyBy(socket, POLLIN, deadline)) return std::nullopt;
    char buffer[4096];
    ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
    if (got == 0) return answer;
    if (got < 0 && errno != EAGAIN && errno != EINTR) return std::nullopt;
    if (got > 0) answer.append(buffer, static_cast<std::size_t>(got));
    if (answer.size() > kMostBytes) return std::nullopt;
  }
}

}  // namespace vistrel
