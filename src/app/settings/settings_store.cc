#include "src/app/settings/settings_store.h"

#include <optional>

#include "src/core/command_table.h"
#include "src/core/settings_codec.h"
#include "src/core/settings_fields.h"
#include "src/core/stage_journal_codec.h"
#include "src/core/view_codec.h"
#include "src/json/json_reader.h"

namespace vistrel {
namespace {

constexpr const char* kViewFile = "view.json";
constexpr const char* kKeysFile = "hotkeys.json";
constexpr const char* kJournalFile = "stage.json";

// The name alone, for the log: the home directory stays out of it.
std::string fileNameOf(const std::string& path, char separator) {
  std::size_t slash = path.rfind(separator);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string SettingsStore::configPath() {
  return configPathFor(system_.getEnv("USERPROFILE"), system_.pathSeparator());
}

std::string SettingsStore::pathBesideConfig(std::string_view fileName) {
  return pathBeside(configPath(), fileName, system_.pathSeparator());
}

void SettingsStore::load() {
  {
    MutexLock save(saveMutex_);
    leftAlone_.clear();  // each load decides afresh
  }
  for (const char* name : {"config.json", kViewFile, kKeysFile, kJournalFile}) {
    system_.removeStaleTemporaries(pathBesideConfig(name));
  }
  loadConfig();
  std::string text;
  if (readKnownFile(pathBesideConfig(kViewFile), &text)) {
    if (std::optional<ViewSettings> view = decodeViewSettings(text)) {
      MutexLock save(saveMutex_);
      MutexLock lock(mutex_);
      view_ = *view;
      viewOnDisk_ = OnDisk<ViewSettings>{text, *view};
    }
  }
  std::vector<std::string> refused;
  bool keysRead = readKnownFile(pathBesideConfig(kKeysFile), &text);
  KeyBindingMap bindings = keysRead ? decodeKeyBindings(text, &refused) : defaultKeyBindings();
  for (const std::string& why : refused)
    note("hotkeys.json: an entry left out, its command keeps its default keys: " + why);
  MutexLock save(saveMutex_);
  if (keysRead) keysOnDisk_ = OnDisk<KeyBindingMap>{text, bindings};
  MutexLock lock(mutex_);
  keyBindings_ = std::move(bindings);
}

bool SettingsStore::readKnownFile(const std::string& path, std::string* text) {
  if (!system_.readFile(path, text)) {
    leaveAloneIfThere(path);
    return false;
  }
  return usableOrKeptAside(path, *text);
}

bool SettingsStore::leaveAloneIfThere(const std::string& path) {
  if (!system_.pathExists(path)) return false;
  // It is there but cannot be read (this user may not, or it is over
  // 1 MiB): what it holds is nobody's to replace, so it is not saved over.
  note("settings: " + fileNameOf(path, system_.pathSeparator()) +
       " is there but could not be read (no permission, or over 1 MiB): it is left as it is and not saved over");
  MutexLock save(saveMutex_);
  leftAlone_.insert(path);
  return true;
}

bool SettingsStore::usableOrKeptAside(const std::string& path, const std::string& text) {
  std::optional<JsonValue> document = parseWholeJson(text);
  if (document && document->isObject()) return true;
  MutexLock save(saveMutex_);
  unreadable_[path] = text;
  note("settings: " + fileNameOf(path, system_.pathSeparator()) +
       " could not be read (not a JSON object); it is kept as " + fileNameOf(path, system_.pathSeparator()) +
       ".unreadable before it is next saved");
  return false;
}

void SettingsStore::loadConfig() {
  std::string text;
  bool read = system_.readFile(configPath(), &text);
  // A file there that cannot be read is no first start either.
  bool found = read || leaveAloneIfThere(configPath());
  {
    MutexLock lock(mutex_);
    configFound_ = found;
  }
  if (!read || !usableOrKeptAside(configPath(), text)) return;
  std::optional<StageConfig> decoded = decodeStageConfig(text);
  if (!decoded) return;
  MutexLock save(saveMutex_);
  MutexLock lock(mutex_);
  config_ = applyDecodedConfig(config_, *decoded);
  configOnDisk_ = OnDisk<StageConfig>{text, config_};
}

std::optional<std::string> SettingsStore::editedOnDisk(const std::string& path, const std::string& text) {
  std::string now;
  if (!system_.readFile(path, &now) || now == text) return std::nullopt;
  // A broken edit is left to the next start, which keeps it aside as any
  // unreadable file.
  std::optional<JsonValue> document = parseWholeJson(now);
  if (!document || !document->isObject()) return std::nullopt;
  return now;
}

void SettingsStore::mergeEditsOnDisk() {
  if (!configOnDisk_) return;
  std::optional<std::string> text = editedOnDisk(configPath(), configOnDisk_->text);
  std::optional<StageConfig> decoded = text ? decodeStageConfig(*text) : std::nullopt;
  if (!decoded) return;
  const StageConfig& base = configOnDisk_->value;
  StageConfig theirs = applyDecodedConfig(base, *decoded);
  MutexLock lock(mutex_);
  keepTheirEdits(configFields(), config_, base, theirs);
}

void SettingsStore::mergeViewEditsOnDisk() {
  if (!viewOnDisk_) return;
  std::optional<std::string> text = editedOnDisk(pathBesideConfig(kViewFile), viewOnDisk_->text);
  std::optional<ViewSettings> theirs = text ? decodeViewSettings(*text) : std::nullopt;
  if (!theirs) return;
  const ViewSettings& base = viewOnDisk_->value;
  MutexLock lock(mutex_);
  keepTheirEdits(viewFields(), view_, base, *theirs);
}

void SettingsStore::mergeKeyEditsOnDisk(KeyBindingMap* bindings) {
  if (!keysOnDisk_) return;
  std::optional<std::string> text = editedOnDisk(pathBesideConfig(kKeysFile), keysOnDisk_->text);
  if (!text) return;
  std::vector<std::string> refused;
  KeyBindingMap theirs = decodeKeyBindings(*text, &refused);
  for (const std::string& why : refused)
    note("hotkeys.json: an entry of a hand edit left out, its command keeps its default keys: " + why);
  const KeyBindingMap& base = keysOnDisk_->value;
  std::vector<Command> taken;
  for (auto& [command, combos] : *bindings) {
    auto before = base.find(command);
    auto edited = theirs.find(command);
    if (before == base.end() || edited == theirs.end() || combos != before->second) continue;
    if (edited->second == combos) continue;
    combos = edited->second;
    taken.push_back(command);
  }
  // A hand edit that takes a key this run gave another command yields: the
  // keys in force are never bound twice.
  for (Command command : taken) {
    if (!anotherCommandHolding(*bindings, command, bindings->at(command))) continue;
    (*bindings)[command] = base.at(command);
    note("hotkeys.json: a hand edit of " + std::string(commandRow(command).name) +
         " was not taken, its keys are bound to another command");
  }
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
  mergeEditsOnDisk();
  StageConfig saved = config();
  std::string text = encodeStageConfig(saved);
  if (replaceFile(configPath(), text)) configOnDisk_ = OnDisk<StageConfig>{text, saved};
}

ViewSettings SettingsStore::view() {
  MutexLock lock(mutex_);
  return view_;
}

void SettingsStore::updateView(const std::function<void(ViewSettings&)>& change) {
  saveView(change);
  if (viewChanged_) viewChanged_();
}

void SettingsStore::saveView(const std::function<void(ViewSettings&)>& change) {
  MutexLock save(saveMutex_);
  mergeViewEditsOnDisk();
  ViewSettings view;
  {
    MutexLock lock(mutex_);
    change(view_);
    view = view_;
  }
  std::string text = encodeViewSettings(view);
  if (replaceFile(pathBesideConfig(kViewFile), text)) viewOnDisk_ = OnDisk<ViewSettings>{text, view};
}

KeyBindingMap SettingsStore::keyBindings() {
  MutexLock lock(mutex_);
  return keyBindings_;
}

bool SettingsStore::setKeyBindings(KeyBindingMap* bindings) {
  MutexLock save(saveMutex_);
  mergeKeyEditsOnDisk(bindings);
  {
    MutexLock lock(mutex_);
    keyBindings_ = *bindings;
  }
  std::string text = encodeKeyBindings(*bindings);
  if (!replaceFile(pathBesideConfig(kKeysFile), text)) return false;
  keysOnDisk_ = OnDisk<KeyBindingMap>{text, *bindings};
  return true;
}

bool SettingsStore::saveStageJournal(const std::function<std::map<windowHandle, SavedWindow>()>& current) {
  MutexLock save(saveMutex_);
  return replaceFile(pathBesideConfig(kJournalFile), encodeStageJournal(current()));
}

std::optional<std::map<windowHandle, SavedWindow>> SettingsStore::readStageJournal() {
  std::string text;
  if (!system_.readFile(pathBesideConfig(kJournalFile), &text)) return std::nullopt;
  return decodeStageJournal(text);
}

bool SettingsStore::replaceFile(const std::string& path, const std::string& text) {
  if (leftAlone_.count(path)) return false;
  system_.createDirectories(parentDirectory(path, system_.pathSeparator()));
  if (auto kept = unreadable_.find(path); kept != unreadable_.end()) {
    // Kept whole, once: the next saves replace only the file itself. The
    // copies of earlier runs move up a number (.unreadable.1 to .4), so a
    // second broken file never replaces the first one's copy.
    std::string base = path + ".unreadable";
    for (int n = kKeptUnreadableCopies - 1; n >= 1; --n) {
      std::string older;
      std::string from = n == 1 ? base : base + "." + std::to_string(n - 1);
      if (system_.readFile(from, &older)) system_.replaceFileAtomically(base + "." + std::to_string(n), older);
    }
    system_.replaceFileAtomically(base, kept->second);
    unreadable_.erase(kept);
  }
  // A temporary file renamed over the old one: a crash, a full disk or a
  // power cut mid-save leaves the previous file, never half a file. A
  // failed save leaves no temporary file behind, nor any a crash left.
  if (system_.replaceFileAtomically(path, text)) return true;
  system_.removeStaleTemporaries(path);
  return false;
}

}  // namespace vistrel
