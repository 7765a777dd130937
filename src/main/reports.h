// The two JSON reports of the report modes, indented, keys in byte order.
#pragma once

#include <string>

#include "src/core/stage_config.h"
#include "src/os/system.h"

namespace vistrel {

std::string selfTestReport(bool magReady, bool user32Loaded);
std::string statusReport(bool magReady, const StageConfig& config);

// Writes the report to outPath (when not empty, with no final newline) and
// to standard output with one line feed. Failures are ignored.
void emitReport(System& system, const std::string& report, const std::string& outPath);

}  // namespace vistrel
