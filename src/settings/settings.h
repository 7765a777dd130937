// The settings file: config.json in .config/vistrel under the home directory
// (USERPROFILE), holding StageConfig as an indented JSON object.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/json/json_writer.h"
#include "src/stage/stage_state.h"

namespace vistrel {

// Joins the parts with sep and cleans the result the way a path join does:
// doubled separators and "." components go, ".." removes the component
// before it. A drive ("C:"), a network share's "\\server\share" and the
// root stay as they are; "\\?\" and "\\.\" paths are not cleaned at all.
std::string joinPath(const std::vector<std::string>& parts, char separator);

// The full path of the settings file, computed afresh on each call.
std::string configPath();

// A file of the program's own beside the settings file (view.json,
// hotkeys.json).
std::string pathBesideConfig(std::string_view fileName);

// Creates the file's folder if needed and replaces the file's contents all
// at once (a crash leaves the old or the new text, never half). Failures
// are silent, as every save's are.
void replaceSettingsFile(const std::string& path, const std::string& text);

// Reads the file into g_stage.config (and the live fitMode); leaves the state
// as it is when the file cannot be read or decoded. Never fails.
void loadConfig() EXCLUDES(g_stage.mutex);

// Writes g_stage.config to the file, replacing it atomically. Saves from two
// threads never interleave. Failures are silent.
void saveConfig() EXCLUDES(g_stage.mutex);

// Decodes the file's text by the settings rules; nothing when the file must
// be ignored as a whole.
std::optional<StageConfig> decodeStageConfig(std::string_view text);

// The settings file's exact text for a record (no final newline).
std::string encodeStageConfig(const StageConfig& config);

// Writes the record as an object value into writer (after a key, or alone).
void writeStageConfig(JsonWriter& writer, const StageConfig& config);

}  // namespace vistrel
