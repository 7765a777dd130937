// What is handed to PowerShell to speak: its scripts, arguments and
// environment. Spoken text reaches PowerShell only through the VL_SAY
// environment variable, never its command line. Pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vistrel {

// The voice people chose: its speed (-10 to 10, 0 normal), loudness (0 to
// 100) and name (one of the installed voices; empty: the default one).
struct VoiceSettings {
  int rate = 2;
  int volume = 100;
  std::string name;
  static constexpr int kMinRate = -10;
  static constexpr int kMaxRate = 10;
  static constexpr int kMaxVolume = 100;
  friend bool operator==(const VoiceSettings&, const VoiceSettings&) = default;
};

// A voice the speaker found installed and enabled.
struct InstalledVoice {
  std::string name;
  std::string culture;  // "en-US"
  friend bool operator==(const InstalledVoice&, const InstalledVoice&) = default;
};

// The one-line script that speaks $env:VL_SAY (131 bytes), in the default
// voice at rate 2.
const std::string& cueScript();
// The same, in the voice of $env:VL_RATE, $env:VL_VOLUME and $env:VL_VOICE.
const std::string& cueScriptInVoice();
// The script for a cue in this voice, and its environment: the default
// voice keeps the plain cue script.
const std::string& cueScriptFor(const VoiceSettings& voice);

// PowerShell's arguments for a script.
std::vector<std::string> powershellArguments(const std::string& script);

// A copy of `inherited` with "VL_SAY=text" last; an inherited VL_SAY, in any
// letter case, is dropped.
std::vector<std::string> speechEnvironment(const std::vector<std::string>& inherited, const std::string& text);
// As above, with VL_RATE, VL_VOLUME and VL_VOICE too where the voice is not
// the default one.
std::vector<std::string> speechEnvironment(const std::vector<std::string>& inherited, const std::string& text,
                                           const VoiceSettings& voice);

// The text a cue speaks: up to any NUL, trimmed of white space; empty
// speaks nothing.
std::string cueText(const std::string& text);

// The resident speaker: one PowerShell that loads the speech assembly once,
// prints "ready", then takes one request a line on its standard input until
// it ends, each new one cutting short what is being spoken:
//   say <the text as UTF-8, in base64>
//   stop
//   voice <rate> <volume> <the voice's name as UTF-8, in base64; none: the default>
// Base64 keeps any text from breaking its line or the script.
// Its first line is "mode <PowerShell's language mode>"; then, before
// "ready", one line for each installed voice that is enabled:
//   installed <the name as UTF-8, in base64> <culture>
const std::string& speakerScript();
inline constexpr const char* kSpeakerReady = "ready";
// The voice an "installed" line names; nothing for any other line.
std::optional<InstalledVoice> installedVoiceLine(std::string_view line);
// Whether a line the speaker wrote before "ready", or what it wrote to its
// standard error, shows a script policy that lets no speech script run: a
// language mode other than FullLanguage (Constrained Language Mode under
// WDAC or AppLocker, "about_Language_Modes").
bool speakerBlockedByPolicy(std::string_view line, std::string_view errors);
// A cue's line, its text's invalid UTF-8 (lone surrogates among it)
// replaced by U+FFFD first.
std::string speakerCueRequest(const std::string& text);
std::string speakerStopRequest();
// Rate and volume are brought within their ranges.
std::string speakerVoiceRequest(const VoiceSettings& voice);

}  // namespace vistrel
