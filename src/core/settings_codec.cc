#include "src/core/settings_codec.h"

#include <array>
#include <vector>

#include "src/json/json_reader.h"

namespace vistrel {
namespace {

constexpr std::array<std::string_view, 6> kKeys = {"engineMode",       "fitMode",       "filterMode",
                                                   "lowVisionProfile", "doubleTapCtrl", "spokenCues"};

}  // namespace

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
  StageConfig decoded{"", "", "", false, false, false};
  if (document->isNull()) return decoded;
  if (!document->isObject()) return std::nullopt;

  bool typeError = false;
  bool* switches[] = {&decoded.lowVisionProfile, &decoded.doubleTapCtrl, &decoded.spokenCues};
  forEachFieldMember(*document, kKeys, [&](std::size_t field, const JsonValue& value) {
    if (value.isNull()) return;
    if (field < 3) {
      if (!value.isString()) {
        typeError = true;
      } else if (field == 0) {
        decoded.engine = value.string;
      } else if (field == 1) {
        decoded.fitMode = value.string;
      } else {
        decoded.filter = value.string;
      }
    } else if (value.isBool()) {
      *switches[field - 3] = value.boolean;
    } else {
      typeError = true;
    }
  });
  if (typeError) return std::nullopt;
  return decoded;
}

void writeStageConfig(JsonWriter& writer, const StageConfig& config) {
  writer.beginObject();
  writer.key(kKeys[0]);
  writer.string(config.engine.text());
  writer.key(kKeys[1]);
  writer.string(config.fitMode.text());
  writer.key(kKeys[2]);
  writer.string(config.filter.text());
  writer.key(kKeys[3]);
  writer.boolean(config.lowVisionProfile);
  writer.key(kKeys[4]);
  writer.boolean(config.doubleTapCtrl);
  writer.key(kKeys[5]);
  writer.boolean(config.spokenCues);
  writer.endObject();
}

std::string encodeStageConfig(const StageConfig& config) {
  JsonWriter writer(JsonWriter::Style::kIndented);
  writeStageConfig(writer, config);
  return writer.text();
}

}  // namespace vistrel
