#pragma once

#include <string>
#include <string_view>

namespace vistrel {

// Removes every character of the Unicode White_Space property from both ends
// of a UTF-8 text. Invalid bytes are not white space and are kept.
std::string trimWhiteSpace(std::string_view text);

}  // namespace vistrel
