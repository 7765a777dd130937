// Desktop::readAccessible on Windows: UI Automation's client (IUIAutomation
// in uiautomationcore.dll, made through COM).
#pragma once

#include <cstdint>

#include "src/os/desktop.h"

namespace vistrel::win32 {

// On a thread in COM's multithreaded apartment.
bool readUiAutomation(AccessibleRead what, point at, std::int32_t limit, AccessibleReading* reading);

}  // namespace vistrel::win32
