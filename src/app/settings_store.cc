#include "src/app/settings_store.h"

#include <optional>

#include "src/core/settings_codec.h"
#include "src/core/view_codec.h"

namespace vistrel {
namespace {

constexpr const char* kViewFile = "view.json";
constexpr const char* kKeysFile = "hotkeys.json";

}  // namespace

std::string SettingsStore::configPath() {
  return configPathFor(system_.getEnv("USERPROFILE"), system_.pathSeparator());
}

std::string SettingsStore::pathBesideConfig(std::string_view fileName) {
  return pathBeside(configPath(), fileName, system_.pathSeparator());
}

void SettingsStore::load() {
  for (const char* name : {"config.json", kViewFile, kKeysFile}) system_.removeStaleTemporaries(pathBesideConfig(name));
  loadConfig();
  std::string text;
  if (system_.readFile(pathBesideConfig(kViewFile), &text)) {
    if (std::optional<ViewSettings> view = decodeViewSettings(text)) {
      MutexLock lock(mutex_);
      view_ = *view;
    }
  }
  KeyBindingMap bindings =
      system_.readFile(pathBesideConfig(kKeysFile), &text) ? decodeKeyBindings(text) : defaultKeyBindings();
  MutexLock lock(mutex_);
  keyBindings_ = std::move(bindings);
}

void SettingsStore::loadConfig() {
  std::string text;
  if (!system_.readFile(configPath(), &text)) return;
  std::optional<StageConfig> decoded = decodeStageConfig(text);
  if (!decoded) return;
  MutexLock lock(mutex_);
  if (!decoded->EngineMode.empty()) config_.EngineMode = decoded->EngineMode;
  if (!decoded->FitMode.empty()) config_.FitMode = decoded->FitMode;
  if (!decoded->FilterMode.empty()) config_.FilterMode = decoded->FilterMode;
  config_.LowVisionProfile = decoded->LowVisionProfile;
  config_.DoubleTapCtrl = decoded->DoubleTapCtrl;
  config_.SpokenCues = decoded->SpokenCues;
}

StageConfig SettingsStore::config() {
  MutexLock lock(mutex_);
  return config_;
}

StageConfig SettingsStore::updateConfig(const std::function<void(StageConfig&)>& change) {
  MutexLock lock(mutex_);
  change(config_);
  return config_;
}

void SettingsStore::saveConfig() {
  // The copy is taken inside the save lock, so the save that writes last
  // also holds the newest settings.
  MutexLock save(saveMutex_);
  replaceFile(configPath(), encodeStageConfig(config()));
}

ViewSettings SettingsStore::view() {
  MutexLock lock(mutex_);
  return view_;
}

void SettingsStore::updateView(const std::function<void(ViewSettings&)>& change) {
  MutexLock save(saveMutex_);
  ViewSettings view;
  {
    MutexLock lock(mutex_);
    change(view_);
    view = view_;
  }
  replaceFile(pathBesideConfig(kViewFile), encodeViewSettings(view));
}

KeyBindingMap SettingsStore::keyBindings() {
  MutexLock lock(mutex_);
  return keyBindings_;
}

void SettingsStore::setKeyBindings(const KeyBindingMap& bindings) {
  MutexLock save(saveMutex_);
  {
    MutexLock lock(mutex_);
    keyBindings_ = bindings;
  }
  replaceFile(pathBesideConfig(kKeysFile), encodeKeyBindings(bindings));
}

void SettingsStore::replaceFile(const std::string& path, const std::string& text) {
  system_.createDirectories(parentDirectory(path, system_.pathSeparator()));
  // A temporary file renamed over the old one: a crash, a full disk or a
  // power cut mid-save leaves the previous file, never half a file. A
  // failed save leaves no temporary file behind, nor any a crash left.
  if (!system_.replaceFileAtomically(path, text)) system_.removeStaleTemporaries(path);
}

}  // namespace vistrel
