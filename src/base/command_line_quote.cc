/*
 * Builds a command line that splits back into the same arguments: each is escaped in one pass,
 * then joined with single spaces.
 */
#include "src/base/command_line_quote.h"

namespace vistrel {

std::string quoteWindowsArgument(const std::string& argument) {
  if (argument.empty()) return "\"\"";
  bool needsQuotes = argument.find_first_of(" \t") != std::string::npos;
  if (!needsQuotes && argument.find('"') == std::string::npos) return argument;

  std::string out;
  if (needsQuotes) out += '"';
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // The run of backslashes is doubled, plus one more to escape the quote: one backslash before
      // a quote becomes three.
      out.append(backslashes * 2 + 1, '\\');
    } else {
      // No quote follows the run, so it stays as it is: C:\dir keeps its one backslash.
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  // Backslashes before the closing quote would escape it.
  out.append(needsQuotes ? backslashes * 2 : backslashes, '\\');
  if (needsQuotes) out += '"';
  return out;
}

std::string joinWindowsCommandLine(const std::string& program, const std::vector<std::string>& args) {
  std::string line = quoteWindowsArgument(program);
  for (const std::string& arg : args) {
    line += ' ';
    line += quoteWindowsArgument(arg);
  }
  return line;
}

}  // namespace vistrel
