// Each ampersand doubled: the text a control that takes "&" as the prefix
// of an underlined access key shows as it is.
#pragma once

#include <string>
#include <string_view>

namespace vistrel {

inline std::u16string doubledAmpersands(std::u16string_view text) {
  std::u16string doubled;
  for (char16_t c : text) {
    doubled += c;
    if (c == u'&') doubled += c;
  }
  return doubled;
}

}  // namespace vistrel
