// The control page in the person's default browser.
#pragma once

#include <string>

#include "src/os/system.h"

namespace vistrel {

// The control page's address for a port: "http://127.0.0.1:<port>".
std::string controlPageAddress(long long port);

// Opens the control page in the default browser through rundll32 (found on
// PATH only) and returns at once; nothing while the server has no port.
void openBrowserUI(System& system, long long port);

}  // namespace vistrel
