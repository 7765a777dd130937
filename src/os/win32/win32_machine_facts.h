// System::machineFacts on Windows.
#pragma once

#include <string>

#include "src/os/system.h"

namespace vistrel::win32 {

MachineFacts machineFacts(const std::string& folder);

}  // namespace vistrel::win32
