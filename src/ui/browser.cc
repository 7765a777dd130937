/*
 * Builds the control page's loopback address and hands it to the system's URL handler, doing
 * nothing if the port is 0 or rundll32 is not found.
 */
#include "src/ui/browser.h"

namespace vistrel {

std::string controlPageAddress(long long port) { return "http://127.0.0.1:" + std::to_string(port); }

void openBrowserUI(System& system, long long port) {
  if (port == 0) return;
  std::optional<std::string> program = system.findSystemProgram("rundll32");
  if (!program) return;
  system.launchProcess(*program, {"url.dll,FileProtocolHandler", controlPageAddress(port)}, system.environment(),
                       /*keepWaiting=*/nullptr);
}

}  // namespace vistrel
