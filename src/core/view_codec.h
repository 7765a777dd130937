// The view's own settings, in view.json beside the settings file (whose form
// stays as it is): {"followCaret":true}. A missing or unusable file means the
// defaults; saves replace the file the same crash-safe way as the settings.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vistrel {

// followCaret from the file's text: nothing when the text is not a JSON
// object, or its "followCaret" member (by the settings key rules) is
// present and not a boolean.
std::optional<bool> decodeFollowCaret(std::string_view text);

// The file's text, and the reply of GET /api/view: {"followCaret":true}.
std::string encodeViewSettings(bool followCaret);

}  // namespace vistrel
