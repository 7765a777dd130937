#pragma once

#include <cstdint>

namespace vistrel {

// Prepares an opened, unbound TCP listening socket so that no other process
// can bind the same address and port while it is open. Returns true on success.
bool makeListenerExclusive(std::uintptr_t nativeSocket);

}  // namespace vistrel
