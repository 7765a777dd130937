// The self-check's checks, each the program's own path to what it checks,
// read through the OS interfaces. Each returns one result and may take as
// long as the call it makes; the runner (src/app/check/self_check.h) bounds them.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "src/app/view/view.h"
#include "src/core/check_report.h"
#include "src/core/key_bindings_codec.h"
#include "src/os/os.h"

namespace vistrel {

// What a check is told of the program around it.
struct CheckContext {
  bool inRunningProgram = false;    // from the tray or the page: the keys are this program's
  bool anotherVistrelRuns = false;  // -check beside a running Vistrel
  bool opticalStageOn = false;
  std::vector<BoundKey> keys;  // the keys, and in the running program what became of them
  std::string checkFile;       // check.json
  std::string settingsFolder;
};

CheckResult checkWindows(const Os& os, const CheckContext& context);
// The native stage, reading, and lock-and-unlock checks, with a window of
// the check's own.
std::vector<CheckResult> checkOwnWindow(const Os& os, std::chrono::milliseconds readLimit);
CheckResult checkMagnifier(View& view, const CheckContext& context);
CheckResult checkKeys(const Os& os, const CheckContext& context);
CheckResult checkSpeech(const Os& os, std::chrono::milliseconds readyLimit);
CheckResult checkProgram(const Os& os, const CheckContext& context);

}  // namespace vistrel
