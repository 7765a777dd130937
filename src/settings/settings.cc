#include "src/settings/settings.h"

#include <array>
#include <vector>

#include "src/base/mutex.h"
#include "src/json/json_reader.h"
#include "src/platform/platform.h"

namespace vistrel {
namespace {

constexpr std::array<std::string_view, 6> kKeys = {"engineMode",       "fitMode",       "filterMode",
                                                   "lowVisionProfile", "doubleTapCtrl", "spokenCues"};

// Serialises whole saves: the file always ends up holding one complete record.
Mutex g_saveMutex ACQUIRED_BEFORE(g_stage.mutex);

std::string parentDirectory(const std::string& path, char separator) {
  std::size_t last = path.rfind(separator);
  return last == std::string::npos ? std::string() : path.substr(0, last);
}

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

std::string configPath() {
  Platform& os = platform();
  std::string home = os.getEnv("USERPROFILE");
  // Without a home directory the path is relative to the current directory.
  return joinPath({home.empty() ? std::string(1, '.') : home, ".config", "vistrel", "config.json"}, os.pathSeparator());
}

std::optional<StageConfig> decodeStageConfig(std::string_view text) {
  std::optional<JsonValue> document = parseWholeJson(text);
  if (!document) return std::nullopt;
  StageConfig decoded{"", "", "", false, false, false};
  if (document->isNull()) return decoded;
  if (!document->isObject()) return std::nullopt;

  bool typeError = false;
  std::string* strings[] = {&decoded.EngineMode, &decoded.FitMode, &decoded.FilterMode};
  bool* switches[] = {&decoded.LowVisionProfile, &decoded.DoubleTapCtrl, &decoded.SpokenCues};
  forEachFieldMember(*document, kKeys, [&](std::size_t field, const JsonValue& value) {
    if (value.isNull()) return;
    if (field < 3) {
      if (value.isString()) {
        *strings[field] = value.string;
      } else {
        typeError = true;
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
  writer.string(config.EngineMode);
  writer.key(kKeys[1]);
  writer.string(config.FitMode);
  writer.key(kKeys[2]);
  writer.string(config.FilterMode);
  writer.key(kKeys[3]);
  writer.boolean(config.LowVisionProfile);
  writer.key(kKeys[4]);
  writer.boolean(config.DoubleTapCtrl);
  writer.key(kKeys[5]);
  writer.boolean(config.SpokenCues);
  writer.endObject();
}

std::string encodeStageConfig(const StageConfig& config) {
  JsonWriter writer(JsonWriter::Style::kIndented);
  writeStageConfig(writer, config);
  return writer.text();
}

void loadConfig() {
  // Saves that a crash or a kill cut short left their temporary files.
  for (const char* name : {"config.json", "view.json", "hotkeys.json"}) {
    platform().removeStaleTemporaries(pathBesideConfig(name));
  }
  std::string text;
  if (!platform().readFile(configPath(), &text)) return;
  std::optional<StageConfig> decoded = decodeStageConfig(text);
  if (!decoded) return;
  MutexLock lock(g_stage.mutex);
  if (!decoded->EngineMode.empty()) g_stage.config.EngineMode = decoded->EngineMode;
  if (!decoded->FitMode.empty()) {
    g_stage.config.FitMode = decoded->FitMode;
    g_stage.fitMode = decoded->FitMode;
  }
  if (!decoded->FilterMode.empty()) g_stage.config.FilterMode = decoded->FilterMode;
  g_stage.config.LowVisionProfile = decoded->LowVisionProfile;
  g_stage.config.DoubleTapCtrl = decoded->DoubleTapCtrl;
  g_stage.config.SpokenCues = decoded->SpokenCues;
}

void saveConfig() {
  // The copy is taken inside the save lock, so the save that writes last
  // also holds the newest settings.
  MutexLock save(g_saveMutex);
  StageConfig copy;
  {
    MutexLock lock(g_stage.mutex);
    copy = g_stage.config;
  }
  replaceSettingsFile(configPath(), encodeStageConfig(copy));
}

std::string pathBesideConfig(std::string_view fileName) {
  std::string path = configPath();
  return parentDirectory(path, platform().pathSeparator()) + platform().pathSeparator() + std::string(fileName);
}

void replaceSettingsFile(const std::string& path, const std::string& text) {
  Platform& os = platform();
  os.createDirectories(parentDirectory(path, os.pathSeparator()));
  // A temporary file renamed over the old one: a crash, a full disk or a
  // power cut mid-save leaves the previous file, never half a file. A
  // failed save leaves no temporary file behind, nor any a crash left.
  if (!os.replaceFileAtomically(path, text)) os.removeStaleTemporaries(path);
}

}  // namespace vistrel
