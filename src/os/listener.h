#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vistrel {

// Prepares an opened, unbound TCP listening socket so that no other process
// can bind the same address and port while it is open, and so that a new
// run can bind it again as soon as the old listener is gone. Returns true on
// success.
bool makeListenerExclusive(std::uintptr_t nativeSocket);

// Sends `request` to 127.0.0.1:port and returns everything the server sends
// back until it closes the connection (at most 64 KiB); nothing when no
// server takes the connection, or the whole exchange takes longer than
// `limit`.
std::optional<std::string> loopbackExchange(int port, std::string_view request, std::chrono::milliseconds limit);

}  // namespace vistrel
