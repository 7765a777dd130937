// Spoken cues and speak-under-cursor, each through a hidden PowerShell
// process started and awaited on a thread of its own. Spoken text reaches
// PowerShell only through the VL_SAY environment variable, never its command
// line. Both operations return at once and may be called from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel {

// The one-line script that speaks $env:VL_SAY (131 bytes).
const std::string& cueScript();

// The script that speaks the accessible element at a screen point.
std::string underCursorScript(std::int32_t x, std::int32_t y);

// PowerShell's arguments for a script.
std::vector<std::string> powershellArguments(const std::string& script);

// A copy of `inherited` with "VL_SAY=text" last; an inherited VL_SAY, in any
// letter case, is dropped.
std::vector<std::string> speechEnvironment(const std::vector<std::string>& inherited, const std::string& text);

// Speaks the text, trimmed of white space; a blank text starts nothing.
void speakAsync(const std::string& text);

// Speaks the accessible name and control type under the cursor, read when
// the background task runs.
void speakUnderCursor();

// Blocks until every speech task started so far has finished. Tests only.
void waitForSpeechTasksForTesting();

}  // namespace vistrel
