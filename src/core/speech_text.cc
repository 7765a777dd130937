/*
 * Prepares what PowerShell is given to speak, in two ways. For a single cue, cueScriptFor picks a
 * script, powershellArguments wraps it, and speechEnvironment carries the text and voice; the
 * script and the environment must be made from the same voice settings, or the script reads
 * variables that were not set. For the resident speaker, speakerScript loops over the lines the
 * request functions build, while installedVoiceLine and speakerBlockedByPolicy read what it prints
 * back. The scripts are built once and stay valid for the life of the program.
 */
#include "src/core/speech_text.h"

#include <algorithm>

#include "src/base/ascii.h"
#include "src/base/base64.h"
#include "src/base/utf8.h"
#include "src/core/trim.h"

namespace vistrel {
namespace {

// Both cue scripts spell this name out in their own text, so a change here must be made there too.
constexpr const char* kSayVariable = "VL_SAY";

// Environment names are compared without regard to letter case, as Windows does.
bool sameNameIgnoringCase(const std::string& entry, std::string_view name) {
  // The size test comes first so that the index is in range. The "=" must stand right after the
  // name: for VL_SAY, "vl_say=x" matches, while "VL_SAYS=x" has an "S" at index 6 and is kept.
  return entry.size() > name.size() && entry[name.size()] == '=' &&
         equalIgnoringAsciiCase(std::string_view(entry).substr(0, name.size()), name);
}

}  // namespace

// The rate of 2 must equal the default in VoiceSettings: cueScriptFor uses this script for default
// settings, and no rate is passed along. Speak returns only when the text is said, which keeps
// PowerShell alive until then.
const std::string& cueScript() {
  static const std::string script =
      "Add-Type -AssemblyName System.Speech; "
      "$s = New-Object System.Speech.Synthesis.SpeechSynthesizer; $s.Rate = 2; $s.Speak($env:VL_SAY)";
  return script;
}

// Needs VL_RATE and VL_VOLUME to be set: [int] of a missing variable is 0, and volume 0 is
// silence.
const std::string& cueScriptInVoice() {
  // The voice's name reaches PowerShell only in the environment, as the
  // text does; a name no longer installed leaves the default voice.
  static const std::string script =
      "Add-Type -AssemblyName System.Speech; "
      "$s = New-Object System.Speech.Synthesis.SpeechSynthesizer; "
      "$s.Rate = [int]$env:VL_RATE; $s.Volume = [int]$env:VL_VOLUME; "
      "if ($env:VL_VOICE) { try { $s.SelectVoice($env:VL_VOICE) } catch { } }; $s.Speak($env:VL_SAY)";
  return script;
}

// Any one difference from the defaults is enough: rate 3 with volume 100 and no name already takes
// the longer script, whose test of VL_VOICE then skips SelectVoice.
const std::string& cueScriptFor(const VoiceSettings& voice) {
  return voice == VoiceSettings{} ? cueScript() : cueScriptInVoice();
}

// -Command has to come last, since PowerShell takes all that follows it as the script. Without
// -NoProfile, a profile could print lines ahead of the speaker's own.
std::vector<std::string> powershellArguments(const std::string& script) {
  return {"-NoProfile", "-WindowStyle", "Hidden", "-Command", script};
}

// The text goes in unchanged, so a caller has to pass it through cueText first to end it at a NUL.
std::vector<std::string> speechEnvironment(const std::vector<std::string>& inherited, const std::string& text) {
  std::vector<std::string> environment;
  environment.reserve(inherited.size() + 1);
  for (const std::string& entry : inherited) {
    if (!sameNameIgnoringCase(entry, kSayVariable)) environment.push_back(entry);
  }
  environment.push_back(std::string(kSayVariable) + "=" + text);
  return environment;
}

std::vector<std::string> speechEnvironment(const std::vector<std::string>& inherited, const std::string& text,
                                           const VoiceSettings& voice) {
  // Inherited VL_RATE, VL_VOLUME and VL_VOICE entries stay in this case; the plain cue script
  // reads none of them.
  if (voice == VoiceSettings{}) return speechEnvironment(inherited, text);
  std::vector<std::string> environment;
  environment.reserve(inherited.size() + 4);
  for (const std::string& entry : inherited) {
    if (!sameNameIgnoringCase(entry, kSayVariable) && !sameNameIgnoringCase(entry, "VL_RATE") &&
        !sameNameIgnoringCase(entry, "VL_VOLUME") && !sameNameIgnoringCase(entry, "VL_VOICE")) {
      environment.push_back(entry);
    }
  }
  // The synthesizer refuses a rate outside -10 to 10, so a setting of 15 is sent as 10.
  environment.push_back("VL_RATE=" +
                        std::to_string(std::clamp(voice.rate, VoiceSettings::kMinRate, VoiceSettings::kMaxRate)));
  environment.push_back("VL_VOLUME=" + std::to_string(std::clamp(voice.volume, 0, VoiceSettings::kMaxVolume)));
  // The name gets the same NUL cut as a text. A name of blanks only becomes empty, which the
  // script takes as the default voice.
  environment.push_back("VL_VOICE=" + cueText(voice.name));
  environment.push_back(std::string(kSayVariable) + "=" + text);
  return environment;
}

std::string cueText(const std::string& text) {
  // A NUL would end the VL_SAY entry of the environment block early and
  // turn the rest into a variable of its own: the text ends there.
  return trimWhiteSpace(text.substr(0, text.find('\0')));
}

// SpeakAsync lets the loop read on while speech runs, so a later "say" or "stop" can cancel it.
// The try around each request drops a bad line without ending the speaker. End of input gives
// $null and leaves the loop; the last loop then waits, because exiting at once would cut off the
// speech still running.
const std::string& speakerScript() {
  // Single quotes only: the script is one argument of the command line, and
  // needs no escape there.
  // The language mode first: under Constrained Language Mode nothing after
  // it can run.
  static const std::string script =
      "[Console]::Out.WriteLine('mode ' + $ExecutionContext.SessionState.LanguageMode)\n"
      "[Console]::Out.Flush()\n"
      "Add-Type -AssemblyName System.Speech\n"
      "$s = New-Object System.Speech.Synthesis.SpeechSynthesizer\n"
      "$s.Rate = 2\n"
      "$default = $s.Voice.Name\n"
      "function Text($b) { [Text.Encoding]::UTF8.GetString([Convert]::FromBase64String($b)) }\n"
      "foreach ($v in $s.GetInstalledVoices()) {\n"
      "  if ($v.Enabled) { [Console]::Out.WriteLine('installed ' + "
      "[Convert]::ToBase64String([Text.Encoding]::UTF8.GetBytes($v.VoiceInfo.Name)) + ' ' + "
      "$v.VoiceInfo.Culture.Name) }\n"
      "}\n"
      "[Console]::Out.WriteLine('ready')\n"
      "[Console]::Out.Flush()\n"
      "while ($true) {\n"
      "  $line = [Console]::In.ReadLine()\n"
      "  if ($line -eq $null) { break }\n"
      "  try {\n"
      "    if ($line.StartsWith('say ')) {\n"
      "      $s.SpeakAsyncCancelAll(); [void]$s.SpeakAsync((Text $line.Substring(4)))\n"
      "    } elseif ($line -eq 'stop') {\n"
      "      $s.SpeakAsyncCancelAll()\n"
      "    } elseif ($line.StartsWith('voice ')) {\n"
      "      $v = $line.Substring(6).Split(' ')\n"
      "      $s.Rate = [int]$v[0]; $s.Volume = [int]$v[1]\n"
      "      $name = $default\n"
      "      if ($v.Length -gt 2 -and $v[2] -ne '') { $name = Text $v[2] }\n"
      "      try { $s.SelectVoice($name) } catch { $s.SelectVoice($default) }\n"
      "    }\n"
      "  } catch { }\n"
      "}\n"
      "while ($s.State -eq 'Speaking') { Start-Sleep -Milliseconds 50 }\n";
  return script;
}

// The line must come without its line end, or that would become part of the culture. "installed
// QW5uYQ== en-US" gives the name "Anna" and the culture "en-US".
std::optional<InstalledVoice> installedVoiceLine(std::string_view line) {
  constexpr std::string_view kInstalled = "installed ";
  if (line.substr(0, kInstalled.size()) != kInstalled) return std::nullopt;
  line.remove_prefix(kInstalled.size());
  std::size_t space = line.find(' ');
  // With no space, find gives npos: the whole rest is the name, and the culture stays empty.
  std::optional<std::string> name = base64Decode(line.substr(0, space));
  if (!name || name->empty()) return std::nullopt;
  InstalledVoice voice{*name, space == std::string_view::npos ? "" : std::string(line.substr(space + 1))};
  return voice;
}

bool speakerBlockedByPolicy(std::string_view line, std::string_view errors) {
  constexpr std::string_view kMode = "mode ";
  // The comparison is exact, so a line end left on "mode FullLanguage" would count as blocked. A
  // line of another kind, such as "ready", falls through to the error text.
  if (line.substr(0, kMode.size()) == kMode && line != "mode FullLanguage") return true;
  // Where even the line above is refused, PowerShell's error names the
  // language mode ("... is supported only on core types in this language
  // mode").
  constexpr std::string_view kPhrase = "language mode";
  // Adding on the left avoids subtracting the phrase's 13 bytes from a shorter size, which would
  // wrap around to a huge unsigned bound.
  for (std::size_t i = 0; i + kPhrase.size() <= errors.size(); ++i) {
    if (equalIgnoringAsciiCase(errors.substr(i, kPhrase.size()), kPhrase)) return true;
  }
  return false;
}

// "Hi" becomes "say SGk=" and a line feed.
std::string speakerCueRequest(const std::string& text) {
  std::string valid;
  for (std::size_t i = 0; i < text.size();) {
    Utf8Sequence sequence = decodeUtf8(text, i);
    if (sequence.length == 0) {
      valid += "\xEF\xBF\xBD";  // U+FFFD
      // Moves on by a single byte, so valid text right after a bad byte is kept: "a", 0xFF, "b"
      // becomes "a", U+FFFD, "b".
      ++i;
    } else {
      valid.append(text, i, sequence.length);
      i += sequence.length;
    }
  }
  return "say " + base64Encode(valid) + "\n";
}

std::string speakerStopRequest() { return "stop\n"; }

// The fields must keep this order, as the script splits them at spaces. Default settings give
// "voice 2 100 " with an empty third field, which selects the default voice. An unclamped rate
// would throw in the script and lose the rest of the line, the voice's name included.
std::string speakerVoiceRequest(const VoiceSettings& voice) {
  return "voice " + std::to_string(std::clamp(voice.rate, VoiceSettings::kMinRate, VoiceSettings::kMaxRate)) + " " +
         std::to_string(std::clamp(voice.volume, 0, VoiceSettings::kMaxVolume)) + " " + base64Encode(voice.name) + "\n";
}

}  // namespace vistrel
