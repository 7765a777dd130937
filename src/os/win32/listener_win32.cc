#include <winsock2.h>

#include "src/os/listener.h"

namespace vistrel {

// SO_EXCLUSIVEADDRUSE: without it another process could bind the same
// address and port (even with SO_REUSEADDR) and take the traffic.
bool makeListenerExclusive(std::uintptr_t nativeSocket) {
  BOOL on = TRUE;
  return ::setsockopt(static_cast<SOCKET>(nativeSocket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                      reinterpret_cast<const char*>(&on), sizeof on) == 0;
}

}  // namespace vistrel
