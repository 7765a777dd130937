// The command line: the input split at NUL bytes into arguments.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "src/main/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[i]);
    }
  }
  vistrel::ParseResult result = vistrel::parseCommandLine(args);
  // Every error has a message, and the usage text always follows it.
  if (result.outcome == vistrel::ParseResult::Outcome::kError && result.error.empty()) __builtin_trap();
  vistrel::usageText(args.front());
  return 0;
}
