#pragma once

#include <string>

namespace vistrel {

// The control page's address for a port: "http://127.0.0.1:<port>".
std::string controlPageAddress(long long port);

// Opens the control page in the default browser through rundll32 (found on
// PATH only) and returns at once; nothing while the server has no port.
void openBrowserUI();

}  // namespace vistrel
