#include "src/app/settings/settings_store.h"

#include <algorithm>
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
  loadView();
  loadKeys();
}

std::string SettingsStore::nameOf(const std::string& path) { return fileNameOf(path, system_.pathSeparator()); }

bool SettingsStore::readKnownFile(const std::string& path, std::string* text) {
  if (system_.readFile(path, text)) return true;
  MutexLock save(saveMutex_);
  leaveAloneIfThere(path);
  return false;
}

bool SettingsStore::leaveAloneIfThere(const std::string& path) {
  if (!system_.pathExists(path)) return false;
  // It is there but cannot be read (this user may not, or it is over
  // 1 MiB): what it holds is nobody's to replace, so it is not saved over.
  if (leftAlone_.insert(path).second) {
    note("settings: " + nameOf(path) +
         " is there but could not be read (no permission, or over 1 MiB): it is left as it is and not saved over");
  }
  return true;
}

void SettingsStore::keepAside(const std::string& path, const std::string& text, bool atStart) {
  std::vector<std::string>& kept = unreadable_[path];
  if (!kept.empty() && kept.back() == text) return;
  kept.push_back(text);
  note("settings: " + nameOf(path) + (atStart ? " could not be read" : " was edited into what could not be read") +
       " (not a JSON object, or a value or an entry that cannot be used); it is kept as " + nameOf(path) +
       ".unreadable before it is next saved");
}

void SettingsStore::loadConfig() {
  std::string text;
  bool read = system_.readFile(configPath(), &text);
  MutexLock save(saveMutex_);
  // A file there that cannot be read is no first start either.
  bool found = read || leaveAloneIfThere(configPath());
  std::optional<StageConfig> decoded = read ? decodeStageConfig(text) : std::nullopt;
  if (read && !decoded) keepAside(configPath(), text, /*atStart=*/true);
  MutexLock lock(mutex_);
  configFound_ = found;
  if (decoded) config_ = applyDecodedConfig(config_, *decoded);
  configOnDisk_ = OnDisk<StageConfig>{read ? std::optional(text) : std::nullopt, config_};
}

void SettingsStore::loadView() {
  std::string text;
  bool read = readKnownFile(pathBesideConfig(kViewFile), &text);
  std::optional<ViewSettings> decoded = read ? decodeViewSettings(text) : std::nullopt;
  MutexLock save(saveMutex_);
  if (read && !decoded) keepAside(pathBesideConfig(kViewFile), text, /*atStart=*/true);
  MutexLock lock(mutex_);
  if (decoded) view_ = *decoded;
  viewOnDisk_ = OnDisk<ViewSettings>{read ? std::optional(text) : std::nullopt, view_};
}

void SettingsStore::loadKeys() {
  std::string text;
  bool read = readKnownFile(pathBesideConfig(kKeysFile), &text);
  std::vector<std::string> refused;
  std::optional<JsonValue> document = read ? parseWholeJson(text) : std::nullopt;
  bool usable = document && document->isObject();
  KeyBindingMap bindings = usable ? decodeKeyBindings(text, &refused) : defaultKeyBindings();
  for (const std::string& why : refused)
    note("hotkeys.json: an entry left out, its command keeps its default keys: " + why);
  MutexLock save(saveMutex_);
  if (read && (!usable || !refused.empty())) keepAside(pathBesideConfig(kKeysFile), text, /*atStart=*/true);
  keysOnDisk_ = OnDisk<KeyBindingMap>{read ? std::optional(text) : std::nullopt, bindings};
  MutexLock lock(mutex_);
  keyBindings_ = std::move(bindings);
}

std::optional<std::string> SettingsStore::editedOnDisk(const std::string& path,
                                                       const std::optional<std::string>& last) {
  std::string now;
  if (!system_.readFile(path, &now)) {
    // Gone since: a save may write it again. Anything else there that
    // cannot be read (a link to no file yet, a device) is for the save to
    // follow or refuse.
    if (!system_.pathExists(path)) leftAlone_.erase(path);
    return std::nullopt;
  }
  leftAlone_.erase(path);  // readable since (made smaller, or readable by this user)
  if (last && now == *last) return std::nullopt;
  return now;
}

void SettingsStore::mergeEditsOnDisk() {
  std::optional<std::string> text = editedOnDisk(configPath(), configOnDisk_.text);
  if (!text) return;
  std::optional<StageConfig> decoded = decodeStageConfig(*text);
  if (!decoded) {
    keepAside(configPath(), *text, /*atStart=*/false);
    return;
  }
  const StageConfig& base = configOnDisk_.value;
  StageConfig theirs = applyDecodedConfig(base, *decoded);
  MutexLock lock(mutex_);
  keepTheirEdits(configFields(), config_, base, theirs);
}

void SettingsStore::mergeViewEditsOnDisk() {
  std::optional<std::string> text = editedOnDisk(pathBesideConfig(kViewFile), viewOnDisk_.text);
  if (!text) return;
  std::optional<ViewSettings> theirs = decodeViewSettings(*text);
  if (!theirs) {
    keepAside(pathBesideConfig(kViewFile), *text, /*atStart=*/false);
    return;
  }
  const ViewSettings& base = viewOnDisk_.value;
  MutexLock lock(mutex_);
  keepTheirEdits(viewFields(), view_, base, *theirs);
}

void SettingsStore::mergeKeyEditsOnDisk(KeyBindingMap* bindings) {
  std::optional<std::string> text = editedOnDisk(pathBesideConfig(kKeysFile), keysOnDisk_.text);
  if (!text) return;
  std::optional<JsonValue> document = parseWholeJson(*text);
  if (!document || !document->isObject()) {
    keepAside(pathBesideConfig(kKeysFile), *text, /*atStart=*/false);
    return;
  }
  std::vector<std::string> refused;
  KeyBindingMap theirs = decodeKeyBindings(*text, &refused);
  for (const std::string& why : refused)
    note("hotkeys.json: an entry of a hand edit left out, its command keeps its default keys: " + why);
  // The entries that could be read are taken; the file as written is kept.
  if (!refused.empty()) keepAside(pathBesideConfig(kKeysFile), *text, /*atStart=*/false);
  const KeyBindingMap& base = keysOnDisk_.value;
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
  std::string path = pathBesideConfig(kJournalFile);
  std::string text;
  if (!system_.readFile(path, &text)) {
    MutexLock save(saveMutex_);
    leaveAloneIfThere(path);
    return std::nullopt;
  }
  if (std::optional<std::map<windowHandle, SavedWindow>> windows = decodeStageJournal(text)) return windows;
  std::map<windowHandle, SavedWindow> salvaged = salvageStageJournal(text);
  MutexLock save(saveMutex_);
  unreadable_[path].push_back(text);
  note("settings: stage.json could not be read whole (not one JSON object: a stray byte, a cut, a damaged entry); " +
       std::to_string(salvaged.size()) + " whole window entries were read from it, and it is kept as " +
       "stage.json.unreadable before it is next saved");
  return salvaged;
}

bool SettingsStore::replaceFile(const std::string& path, const std::string& text) {
  if (leftAlone_.count(path)) {
    noteWhetherSaved(path, false);
    return false;
  }
  system_.createDirectories(parentDirectory(path, system_.pathSeparator()));
  writeKeptCopies(path);
  // A temporary file renamed over the old one: a crash, a full disk or a
  // power cut mid-save leaves the previous file, never half a file. A
  // failed save leaves no temporary file behind, nor any a crash left.
  bool saved = system_.replaceFileAtomically(path, text);
  if (!saved) system_.removeStaleTemporaries(path);
  noteWhetherSaved(path, saved);
  return saved;
}

void SettingsStore::writeKeptCopies(const std::string& path) {
  auto kept = unreadable_.find(path);
  if (kept == unreadable_.end()) return;
  // Each kept whole, once: the next saves replace only the file itself.
  // The copies of earlier runs move up a number (.unreadable.1 to .4), so a
  // second broken file never replaces the first one's copy.
  std::string base = path + ".unreadable";
  for (const std::string& text : kept->second) {
    for (int n = kKeptUnreadableCopies - 1; n >= 1; --n) {
      std::string older;
      std::string from = n == 1 ? base : base + "." + std::to_string(n - 1);
      if (system_.readFile(from, &older)) system_.replaceFileAtomically(base + "." + std::to_string(n), older);
    }
    system_.replaceFileAtomically(base, text);
  }
  unreadable_.erase(kept);
}

void SettingsStore::noteWhetherSaved(const std::string& path, bool saved) {
  std::string name = nameOf(path);
  if (name == kJournalFile) return;  // a stage that cannot be journaled says so itself
  {
    MutexLock lock(mutex_);
    auto listed = std::find(unsaved_.begin(), unsaved_.end(), name);
    if (saved == (listed == unsaved_.end())) return;
    if (saved) {
      unsaved_.erase(listed);
    } else {
      unsaved_.push_back(name);
    }
  }
  // Once each time its saves start failing, not at every save; a file left
  // alone was logged when it was found.
  if (!saved && !leftAlone_.count(path)) {
    note("settings: " + name +
         " could not be saved (is it read-only, or the disk full?): changes hold until Vistrel quits, and each "
         "change tries again");
  }
}

}  // namespace vistrel
