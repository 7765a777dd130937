// Joining an argument list into one Windows command line.
#pragma once

#include <string>
#include <vector>

namespace vistrel {

// Quotes one argument by the convention the Microsoft C runtime parses: an
// argument with a space or tab (or an empty one) is enclosed in double
// quotes; a double quote is written as backslash, double quote; backslashes
// are doubled only where they precede a double quote.
std::string quoteWindowsArgument(const std::string& argument);

// The program path followed by the arguments, each quoted, joined by spaces.
std::string joinWindowsCommandLine(const std::string& program, const std::vector<std::string>& args);

}  // namespace vistrel
