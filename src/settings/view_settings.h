// The view's own settings, in view.json beside the settings file (whose form
// stays as it is): {"followCaret":true}. A missing or unusable file means the
// defaults; saves replace the file the same crash-safe way as the settings.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "src/stage/stage_state.h"

namespace vistrel {

std::string viewSettingsPath();

// Reads view.json into g_stage.followCaret; leaves it when the file cannot
// be read or decoded.
void loadViewSettings() EXCLUDES(g_stage.mutex);
void saveViewSettings() EXCLUDES(g_stage.mutex);

// followCaret from the file's text: nothing when the text is not a JSON
// object, or its "followCaret" member (by the settings key rules) is
// present and not a boolean.
std::optional<bool> decodeFollowCaret(std::string_view text);

// The file's text, and the reply of GET /api/view: {"followCaret":true}.
std::string encodeViewSettings(bool followCaret);

}  // namespace vistrel
