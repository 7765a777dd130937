#include "src/core/speech_text.h"

#include "src/base/ascii.h"
#include "src/core/trim.h"

namespace vistrel {
namespace {

constexpr const char* kSayVariable = "VL_SAY";

const char* const kUnderCursorTemplate =
    "\n"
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

}  // namespace vistrel
