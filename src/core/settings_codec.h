// The settings file's form: config.json in .config/vistrel under the home
// directory (USERPROFILE), holding StageConfig as an indented JSON object.
// Pure: the store that reads and writes it is src/app/settings/settings_store.h.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "src/core/settings_fields.h"
#include "src/core/stage_config.h"
#include "src/json/json_writer.h"

namespace vistrel {

// Joins the parts with sep and cleans the result the way a path join does:
// doubled separators and "." components go, ".." removes the component
// before it. A drive ("C:"), a network share's "\\server\share" and the
// root stay as they are; "\\?\" and "\\.\" paths are not cleaned at all.
std::string joinPath(const std::vector<std::string>& parts, char separator);

// The path up to its last separator; empty when there is none.
std::string parentDirectory(const std::string& path, char separator);

// The full path of the settings file for a home directory (empty: the
// current directory) and the platform's separator.
std::string configPathFor(const std::string& home, char separator);

// A file of the program's own beside the settings file (view.json,
// hotkeys.json).
std::string pathBeside(const std::string& configPath, std::string_view fileName, char separator);

// config.json's members, one row each, in the file's order.
std::span<const FieldRow<StageConfig>> configFields();

// Decodes the file's text by the settings rules; nothing when the file must
// be ignored as a whole.
std::optional<StageConfig> decodeStageConfig(std::string_view text);

// A decoded file's settings over onto: an empty name keeps what was there,
// the switches are taken as they are.
StageConfig applyDecodedConfig(StageConfig onto, const StageConfig& decoded);

// The settings file's exact text for a record (no final newline).
std::string encodeStageConfig(const StageConfig& config);

// Writes the record as an object value into writer (after a key, or alone).
void writeStageConfig(JsonWriter& writer, const StageConfig& config);

}  // namespace vistrel
