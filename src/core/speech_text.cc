#include "src/core/speech_text.h"

#include "src/base/ascii.h"
#include "src/base/base64.h"
#include "src/base/utf8.h"
#include "src/core/trim.h"

namespace vistrel {
namespace {

constexpr const char* kSayVariable = "VL_SAY";

const char* const kUnderCursorTemplate =
    "\n"
    "Add-Type -AssemblyName WindowsBase\n"
    "Add-Type -AssemblyName UIAutomationTypes\n"
    "Add-Type -AssemblyName UIAutomationClient\n"
    "Add-Type -AssemblyName System.Speech\n"
    "$pt = New-Object System.Windows.Point(%d, %d)\n"
    "$el = [System.Windows.Automation.AutomationElement]::FromPoint($pt)\n"
    "$txt = \"\"\n"
    "if ($el -ne $null) {\n"
    "  $n = $el.Current.Name\n"
    "  $c = $el.Current.LocalizedControlType\n"
    "  $txt = \"$n $c\".Trim()\n"
    "}\n"
    "if ([string]::IsNullOrWhiteSpace($txt)) { $txt = \"No accessible label under cursor\" }\n"
    "$s = New-Object System.Speech.Synthesis.SpeechSynthesizer\n"
    "$s.Rate = 2\n"
    "$s.Speak($txt)\n";

// Environment names are compared without regard to letter case, as Windows does.
bool sameNameIgnoringCase(const std::string& entry, std::string_view name) {
  return entry.size() > name.size() && entry[name.size()] == '=' &&
         equalIgnoringAsciiCase(std::string_view(entry).substr(0, name.size()), name);
}

}  // namespace

const std::string& cueScript() {
  static const std::string script =
      "Add-Type -AssemblyName System.Speech; "
      "$s = New-Object System.Speech.Synthesis.SpeechSynthesizer; $s.Rate = 2; $s.Speak($env:VL_SAY)";
  return script;
}

std::string underCursorScript(std::int32_t x, std::int32_t y) {
  std::string script = kUnderCursorTemplate;
  std::size_t first = script.find("%d");
  script.replace(first, 2, std::to_string(x));
  std::size_t second = script.find("%d", first);
  script.replace(second, 2, std::to_string(y));
  return script;
}

std::vector<std::string> powershellArguments(const std::string& script) {
  return {"-NoProfile", "-WindowStyle", "Hidden", "-Command", script};
}

std::vector<std::string> speechEnvironment(const std::vector<std::string>& inherited, const std::string& text) {
  std::vector<std::string> environment;
  environment.reserve(inherited.size() + 1);
  for (const std::string& entry : inherited) {
    if (!sameNameIgnoringCase(entry, kSayVariable)) environment.push_back(entry);
  }
  environment.push_back(std::string(kSayVariable) + "=" + text);
  return environment;
}

std::string cueText(const std::string& text) {
  // A NUL would end the VL_SAY entry of the environment block early and
  // turn the rest into a variable of its own: the text ends there.
  return trimWhiteSpace(text.substr(0, text.find('\0')));
}

const std::string& speakerScript() {
  // Single quotes only: the script is one argument of the command line, and
  // needs no escape there.
  // The language mode first: under Constrained Language Mode nothing after
  // it can run. System.Windows.Point lives in WindowsBase, which nothing
  // else is sure to load.
  static const std::string script =
      "[Console]::Out.WriteLine('mode ' + $ExecutionContext.SessionState.LanguageMode)\n"
      "[Console]::Out.Flush()\n"
      "Add-Type -AssemblyName System.Speech\n"
      "Add-Type -AssemblyName WindowsBase\n"
      "Add-Type -AssemblyName UIAutomationTypes\n"
      "Add-Type -AssemblyName UIAutomationClient\n"
      "$s = New-Object System.Speech.Synthesis.SpeechSynthesizer\n"
      "$s.Rate = 2\n"
      "[Console]::Out.WriteLine('ready')\n"
      "[Console]::Out.Flush()\n"
      "while ($true) {\n"
      "  $line = [Console]::In.ReadLine()\n"
      "  if ($line -eq $null) { break }\n"
      "  $txt = ''\n"
      "  try {\n"
      "    if ($line.StartsWith('say ')) {\n"
      "      $txt = [Text.Encoding]::UTF8.GetString([Convert]::FromBase64String($line.Substring(4)))\n"
      "    } elseif ($line.StartsWith('cursor ')) {\n"
      "      $xy = $line.Substring(7).Split(' ')\n"
      "      $pt = New-Object System.Windows.Point([int]$xy[0], [int]$xy[1])\n"
      "      $el = [System.Windows.Automation.AutomationElement]::FromPoint($pt)\n"
      "      if ($el -ne $null) { $txt = [string]::Concat($el.Current.Name, ' ', "
      "$el.Current.LocalizedControlType).Trim() }\n"
      "      if ([string]::IsNullOrWhiteSpace($txt)) { $txt = 'No accessible label under cursor' }\n"
      "    }\n"
      "    if ($txt -ne '') { $s.SpeakAsyncCancelAll(); [void]$s.SpeakAsync($txt) }\n"
      "  } catch { }\n"
      "}\n"
      "while ($s.State -eq 'Speaking') { Start-Sleep -Milliseconds 50 }\n";
  return script;
}

bool speakerBlockedByPolicy(std::string_view line, std::string_view errors) {
  constexpr std::string_view kMode = "mode ";
  if (line.substr(0, kMode.size()) == kMode && line != "mode FullLanguage") return true;
  // Where even the line above is refused, PowerShell's error names the
  // language mode ("... is supported only on core types in this language
  // mode").
  constexpr std::string_view kPhrase = "language mode";
  for (std::size_t i = 0; i + kPhrase.size() <= errors.size(); ++i) {
    if (equalIgnoringAsciiCase(errors.substr(i, kPhrase.size()), kPhrase)) return true;
  }
  return false;
}

std::string speakerCueRequest(const std::string& text) {
  std::string valid;
  for (std::size_t i = 0; i < text.size();) {
    Utf8Sequence sequence = decodeUtf8(text, i);
    if (sequence.length == 0) {
      valid += "\xEF\xBF\xBD";  // U+FFFD
      ++i;
    } else {
      valid.append(text, i, sequence.length);
      i += sequence.length;
    }
  }
  return "say " + base64Encode(valid) + "\n";
}

std::string speakerCursorRequest(std::int32_t x, std::int32_t y) {
  return "cursor " + std::to_string(x) + " " + std::to_string(y) + "\n";
}

}  // namespace vistrel
