#include "src/os/listener.h"

namespace vistrel {

// Without SO_REUSEADDR a POSIX listener is already the only one on its port.
bool makeListenerExclusive(std::uintptr_t) { return true; }

}  // namespace vistrel
