#include "src/core/settings_codec.h"

#include <array>
#include <vector>

#include "src/json/json_reader.h"

namespace vistrel {
namespace {

// config.json's kinds of value (src/core/settings_fields.h): null leaves a
// member as it was, and a value of another type makes the file unusable.

// A name, kept as it came; an empty one gives the member no value.
template <typename Known>
struct Name {
  static bool read(Choice<Known>& member, const JsonValue& value, const Choice<Known>&) {
    if (value.isNull()) return true;
    if (!value.isString()) return false;
    member = value.string;
    return true;
  }
  static void write(JsonWriter& writer, const Choice<Known>& name) { writer.string(name.text()); }
  static std::optional<Choice<Known>> parse(std::string_view text) { return Choice<Known>(text); }
  static bool given(const Choice<Known>& name) { return !name.text().empty(); }
};

struct Switch {
  static bool read(bool& member, const JsonValue& value, bool) {
    if (value.isNull()) return true;
    if (!value.isBool()) return false;
    member = value.boolean;
    return true;
  }
  static void write(JsonWriter& writer, bool on) { writer.boolean(on); }
  static std::optional<bool> parse(std::string_view text) { return switchOn(text); }
};

// In the file's order.
constexpr std::array<FieldRow<StageConfig>, 6> kConfigFields = {
    fieldRow<Name<Engine>, &StageConfig::engine>("engineMode", Setting::kEngine, "engine"),
    fieldRow<Name<FitMode>, &StageConfig::fitMode>("fitMode"),
    fieldRow<Name<Filter>, &StageConfig::filter>("filterMode", Setting::kFilter, "filter"),
    fieldRow<Switch, &StageConfig::lowVisionProfile>("lowVisionProfile", Setting::kLowVision, "lowVision"),
    fieldRow<Switch, &StageConfig::doubleTapCtrl>("doubleTapCtrl", Setting::kDoubleTapCtrl, "doubleTapCtrl"),
    fieldRow<Switch, &StageConfig::spokenCues>("spokenCues", Setting::kSpokenCues, "spokenCues"),
};

}  // namespace

std::span<const FieldRow<StageConfig>> configFields() { return kConfigFields; }

std::string joinPath(const std::vector<std::string>& parts, char sep) {
  auto isSep = [sep](char c) { return c == sep || c == '/'; };
  std::string joined;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += sep;
    joined += part;
  }
  std::string prefix;  // the root, which cleaning never touches
  bool share = false;
  std::size_t i = 0;
  if (sep == '\\' && joined.size() >= 4 && isSep(joined[0]) && isSep(joined[1]) &&
      (joined[2] == '?' || joined[2] == '.') && isSep(joined[3])) {
    // "\\?\" and "\\.\" paths are taken by Windows as written: nothing in
    // them may be cleaned.
    return joined;
  }
  if (sep == '\\' && joined.size() >= 2 && isSep(joined[0]) && isSep(joined[1])) {
    // A network share, "\\server\share": both names belong to the root.
    share = true;
    std::size_t server = joined.find_first_of("\\/", 2);
    std::size_t share = server == std::string::npos ? std::string::npos : joined.find_first_of("\\/", server + 1);
    prefix = "\\\\" + joined.substr(2, (server == std::string::npos ? joined.size() : server) - 2);
    if (server != std::string::npos) {
      prefix += sep;
      prefix += joined.substr(server + 1, (share == std::string::npos ? joined.size() : share) - server - 1);
    }
    i = share == std::string::npos ? joined.size() : share;
  } else if (sep == '\\' && joined.size() >= 2 && joined[1] == ':') {
    prefix = joined.substr(0, 2);  // a drive
    i = 2;
  }
  bool rooted = share || (i < joined.size() && isSep(joined[i]));
  if (rooted && !share) prefix += sep;
  std::vector<std::string> components;
  while (i < joined.size()) {
    while (i < joined.size() && isSep(joined[i])) ++i;
    std::size_t end = i;
    while (end < joined.size() && !isSep(joined[end])) ++end;
    std::string component = joined.substr(i, end - i);
    i = end;
    if (component.empty() || component == ".") continue;
    if (component == ".." && !components.empty() && components.back() != "..") {
      components.pop_back();
    } else if (!(component == ".." && rooted)) {
      components.push_back(component);
    }
  }
  std::string path = prefix;
  for (std::size_t k = 0; k < components.size(); ++k) {
    if (k > 0 || share) path += sep;
    path += components[k];
  }
  return path.empty() ? "." : path;
}

std::string parentDirectory(const std::string& path, char separator) {
  std::size_t last = path.rfind(separator);
  return last == std::string::npos ? std::string() : path.substr(0, last);
}

std::string configPathFor(const std::string& home, char separator) {
  // Without a home directory the path is relative to the current directory.
  return joinPath({home.empty() ? std::string(1, '.') : home, ".config", "vistrel", "config.json"}, separator);
}

std::string pathBeside(const std::string& configPath, std::string_view fileName, char separator) {
  return parentDirectory(configPath, separator) + separator + std::string(fileName);
}

std::optional<StageConfig> decodeStageConfig(std::string_view text) {
  std::optional<JsonValue> document = parseWholeJson(text);
  if (!document) return std::nullopt;
  // No names and every switch off: what a file gives no value keeps what
  // was there (applyDecodedConfig), and a switch it leaves out is off.
  StageConfig decoded{"", "", "", false, false, false};
  if (document->isNull()) return decoded;
  if (!document->isObject() || !readFields(configFields(), *document, decoded)) return std::nullopt;
  return decoded;
}

StageConfig applyDecodedConfig(StageConfig onto, const StageConfig& decoded) {
  for (const FieldRow<StageConfig>& row : kConfigFields) {
    if (row.given(decoded)) row.copy(onto, decoded);
  }
  return onto;
}

void writeStageConfig(JsonWriter& writer, const StageConfig& config) {
  writer.beginObject();
  for (const FieldRow<StageConfig>& row : kConfigFields) writeField(writer, row, config);
  writer.endObject();
}

std::string encodeStageConfig(const StageConfig& config) {
  JsonWriter writer(JsonWriter::Style::kIndented);
  writeStageConfig(writer, config);
  return writer.text();
}

}  // namespace vistrel
