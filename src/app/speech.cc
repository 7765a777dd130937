#include "src/app/speech.h"

#include "src/core/speech_text.h"

namespace vistrel {

void Speech::runPowershell(const std::string& script, const std::vector<std::string>& environment) {
  std::optional<std::string> program = system_.findOnSearchPath("powershell");
  if (!program) return;  // nothing to speak with
  system_.launchProcess(*program, powershellArguments(script), environment, /*wait=*/true);
}

void Speech::speakAsync(const std::string& text) {
  std::string spoken = cueText(text);
  if (spoken.empty()) return;
  // A cue that finds no thread is not spoken; nothing else waits on it.
  (void)workers_.post([this, spoken = std::move(spoken)] {
    runPowershell(cueScript(), speechEnvironment(system_.environment(), spoken));
  });
}

void Speech::speakUnderCursor() {
  (void)workers_.post([this] {
    point cursor;
    desktop_.GetCursorPos(&cursor);
    runPowershell(underCursorScript(cursor.X, cursor.Y), system_.environment());
  });
}

}  // namespace vistrel
