// What is handed to PowerShell to speak: its scripts, arguments and
// environment. Spoken text reaches PowerShell only through the VL_SAY
// environment variable, never its command line. Pure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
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

// The text a cue speaks: up to any NUL, trimmed of white space; empty
// speaks nothing.
std::string cueText(const std::string& text);

// The resident speaker: one PowerShell that loads the speech and UI
// Automation assemblies once, prints "ready", then takes one request a line
// on its standard input until it ends, each new one cutting short what is
// being spoken:
//   say <the text as UTF-8, in base64>
//   cursor <x> <y>     (speaks the accessible element at that point)
// Base64 keeps any text from breaking its line or the script.
// Its first line is "mode <PowerShell's language mode>".
const std::string& speakerScript();
inline constexpr const char* kSpeakerReady = "ready";
// Whether a line the speaker wrote before "ready", or what it wrote to its
// standard error, shows a script policy that lets no speech script run: a
// language mode other than FullLanguage (Constrained Language Mode under
// WDAC or AppLocker, "about_Language_Modes").
bool speakerBlockedByPolicy(std::string_view line, std::string_view errors);
// A cue's line, its text's invalid UTF-8 (lone surrogates among it)
// replaced by U+FFFD first.
std::string speakerCueRequest(const std::string& text);
std::string speakerCursorRequest(std::int32_t x, std::int32_t y);

}  // namespace vistrel
