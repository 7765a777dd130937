/*
 * Hands the loopback address, built from the port read once out of g_stage, to rundll32 without
 * waiting for it to end.
 */
#include "src/control/browser.h"

#include "src/platform/platform.h"
#include "src/stage/stage_state.h"

namespace vistrel {

std::string controlPageAddress(long long port) { return "http://127.0.0.1:" + std::to_string(port); }

void openBrowserUI() {
  long long port = g_stage.controlPort.load();
  if (port == 0) return;
  Platform& os = platform();
  std::optional<std::string> program = os.findOnSearchPath("rundll32");
  // Without rundll32 on the search path nothing is started, and the caller is not told.
  if (!program) return;
  os.launchProcess(*program, {"url.dll,FileProtocolHandler", controlPageAddress(port)}, os.environment(),
                   /*wait=*/false);
}

}  // namespace vistrel
