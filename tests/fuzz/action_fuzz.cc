// The action body decoder on any bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "src/ui/control/action_request.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vistrel::decodeActionRequest(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
