#pragma once

#include <string>
#include <string_view>

namespace vistrel {

// Removes every character of the Unicode White_Space property from both ends
// of a UTF-8 text. Invalid bytes are not white space and are kept.
std::string trimWhiteSpace(std::string_view text);

// What of another program's words goes into the log: its first line, control
// characters left out, cut to at most maxCharacters characters (never in the
// middle of one), white space trimmed.
std::string logExcerpt(std::string_view text, std::size_t maxCharacters = 200);

}  // namespace vistrel
