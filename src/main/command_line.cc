#include "src/main/command_line.h"

#include <optional>
#include <utility>

#include "src/base/padded_digits.h"
#include "src/base/utf8.h"

namespace vistrel {
namespace {

struct Option {
  const char* name;
  bool isBoolean;
  const char* help;
};

// Alphabetical, as the usage text lists them.
constexpr Option kOptions[] = {
    {"background", true, "Start silently in tray"},
    {"check", true, "Check this PC: print what works and what does not, and exit (JSON with -out)"},
    {"gui", true, "Open browser control UI on launch"},
    {"out", false, "Write self-test or status JSON to file path"},
    {"self-test", true, "Verify Magnification.dll and User32 bindings and exit"},
    {"status", true, "Print status JSON and exit"},
    {"version", true, "Print the version and exit"},
};

const Option* findOption(const std::string& name) {
  for (const Option& option : kOptions) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

std::optional<bool> parseBoolean(const std::string& value) {
  for (const char* on : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (value == on) return true;
  }
  for (const char* off : {"0", "f", "F", "FALSE", "false", "False"}) {
    if (value == off) return false;
  }
  return std::nullopt;
}

// Code points shown as escapes: controls, and the spaces, format characters
// and separators that cannot be seen.
bool invisible(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0xAD || (c >= 0x2000 && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202F) || (c >= 0x205F && c <= 0x2064) || c == 0x3000 || c == 0xFEFF ||
         (c >= 0xFFF9 && c <= 0xFFFB);
}

// A double-quoted literal of value with escapes, for error messages, as
// Go's %q writes it: \a \b \f \n \r \t \v, \xhh for an invalid byte and
// other controls below 0x80, \uhhhh for other invisible code points.
std::string quoted(const std::string& value) {
  std::string out = "\"";
  for (std::size_t i = 0; i < value.size();) {
    auto [c, length] = decodeUtf8(value, i);
    if (length == 0) {
      out += "\\x" + paddedHex(static_cast<unsigned char>(value[i]), 2);
      ++i;
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\a': out += "\\a"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\v': out += "\\v"; break;
      default:
        if (!invisible(c)) {
          out.append(value, i, length);
        } else {
          out += (c < 0x80 ? "\\x" : "\\u") + paddedHex(c, c < 0x80 ? 2 : 4);
        }
    }
    i += length;
  }
  return out + "\"";
}

void set(CommandLine& options, const std::string& name, bool value) {
  if (name == "background") options.background = value;
  if (name == "check") options.check = value;
  if (name == "gui") options.gui = value;
  if (name == "self-test") options.selfTest = value;
  if (name == "status") options.status = value;
  if (name == "version") options.version = value;
}

}  // namespace

ParseResult parseCommandLine(const std::vector<std::string>& args) {
  ParseResult result;
  auto fail = [&](std::string message) {
    result.outcome = ParseResult::Outcome::kError;
    result.error = std::move(message);
    return result;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Windows' own way of asking a program for help.
    if (arg == "/?") {
      result.outcome = ParseResult::Outcome::kHelp;
      return result;
    }
    if (arg.size() < 2 || arg[0] != '-') break;  // the first non-option ends the options
    std::size_t dashes = arg[1] == '-' ? 2 : 1;
    if (dashes == 2 && arg.size() == 2) break;  // "--"
    std::string name = arg.substr(dashes);
    if (name.empty() || name[0] == '-' || name[0] == '=') return fail("bad flag syntax: " + arg);

    std::optional<std::string> value;
    if (std::size_t equals = name.find('='); equals != std::string::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    const Option* option = findOption(name);
    if (!option) {
      if (name == "h" || name == "help") {
        result.outcome = ParseResult::Outcome::kHelp;
        return result;
      }
      return fail("flag provided but not defined: -" + name);
    }
    if (option->isBoolean) {
      std::optional<bool> on = value ? parseBoolean(*value) : std::optional<bool>(true);
      if (!on) return fail("invalid boolean value " + quoted(*value) + " for -" + name + ": parse error");
      set(result.options, name, *on);
      continue;
    }
    if (!value) {
      if (i + 1 >= args.size()) return fail("flag needs an argument: -" + name);
      value = args[++i];
    }
    result.options.out = *value;
  }
  return result;
}

std::string helpText(const std::string& programPath) { return std::string(kAboutLine) + usageText(programPath); }

std::string usageText(const std::string& programPath) {
  std::string text = "Usage of " + programPath + ":\n";
  for (const Option& option : kOptions) {
    text += "  -";
    text += option.name;
    if (!option.isBoolean) text += " string";
    text += "\n    \t";
    text += option.help;
    text += "\n";
  }
  return text;
}

}  // namespace vistrel
