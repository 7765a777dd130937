// The two JSON reports of the report modes, indented, keys in byte order.
#pragma once

#include <optional>
#include <string>

#include "src/core/stage_config.h"
#include "src/os/system.h"
#include "src/ui/control/status_probe.h"

namespace vistrel {

std::string selfTestReport(bool magReady, bool user32Loaded);
// With a running program, "running" tells its address and what it shows.
std::string statusReport(bool magReady, const StageConfig& config,
                         const std::optional<RunningProgram>& running = std::nullopt);

// Writes the report to outPath (when not empty, with no final newline) and
// to standard output with one line feed. Failures are ignored.
void emitReport(System& system, const std::string& report, const std::string& outPath);

}  // namespace vistrel
