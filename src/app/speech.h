// Spoken cues and speak-under-cursor, each through a hidden PowerShell
// process started and awaited on a speech worker. Spoken text reaches
// PowerShell only through the VL_SAY environment variable, never its command
// line (src/core/speech_text.h). Both operations return at once and may be
// called from any thread.
#pragma once

#include <chrono>
#include <string>

#include "src/base/on_demand_pool.h"
#include "src/os/desktop.h"
#include "src/os/system.h"

namespace vistrel {

class Speech {
 public:
  Speech(System& system, Desktop& desktop) : system_(system), desktop_(desktop) {}

  // Speaks the text (up to any NUL, trimmed of white space); a blank text
  // starts nothing.
  void speakAsync(const std::string& text);

  // Speaks the accessible name and control type under the cursor, read when
  // the background task runs.
  void speakUnderCursor();

  // Shutdown: takes no more cues and waits up to `limit` for those under way.
  bool stop(std::chrono::milliseconds limit) { return workers_.stop(limit); }

  // Blocks until every speech task started so far has finished. Tests only.
  void waitIdleForTesting() { workers_.waitForTasks(); }

 private:
  void runPowershell(const std::string& script, const std::vector<std::string>& environment);

  System& system_;
  Desktop& desktop_;
  // Each cue waits for its PowerShell to end; a few may speak side by side.
  OnDemandPool workers_{4, std::chrono::seconds(2)};
};

}  // namespace vistrel
