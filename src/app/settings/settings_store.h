// What the program keeps on disk, and the live copy of it: the settings
// (config.json), the view's own settings (view.json) and the key bindings
// (hotkeys.json), all in .config/vistrel under the home directory. Reads
// and saves go through the System it is given; every save replaces its
// file all at once.
//
// Locks, in the order a thread may take them: saveMutex_ (around one whole
// save, a file write), then mutex_ (the live copy, held only to copy or
// change fields). No lock of another object is taken while either is held.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "src/base/mutex.h"
#include "src/base/win_types.h"
#include "src/core/key_bindings_codec.h"
#include "src/core/stage_config.h"
#include "src/core/view_codec.h"
#include "src/os/system.h"

namespace vistrel {

class SettingsStore {
 public:
  // Copies of unreadable files kept: "<name>.unreadable" and four older.
  static constexpr int kKeptUnreadableCopies = 5;
  explicit SettingsStore(System& system) : system_(system) {}

  // Told of what is worth a line in the diagnostic log (a file kept aside);
  // set once before load().
  void setNoteListener(std::function<void(const std::string&)> note) { note_ = std::move(note); }
  // Told, with no lock held, after each change of the view's settings;
  // set once before use.
  void setViewListener(std::function<void()> changed) { viewChanged_ = std::move(changed); }

  // Start-up: removes the temporary files of saves that a crash or a kill
  // cut short, then reads the three files. A missing or unusable file
  // leaves its part as it is (the defaults); one that exists but cannot be
  // taken whole (no JSON object, a typo, a byte-order mark, a value of the
  // wrong type, a key entry left out) is copied to "<name>.unreadable"
  // before the first save replaces it, so a hand edit is never lost. The
  // same holds for a file edited so while the program runs, found by the
  // save about to replace it.
  void load() EXCLUDES(saveMutex_, mutex_);

  // Whether load() found a settings file to read: none means a first start.
  bool configFound() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    return configFound_;
  }

  StageConfig config() EXCLUDES(mutex_);
  // Changes the settings under the lock and returns the new record; save()
  // writes them.
  StageConfig updateConfig(const std::function<void(StageConfig&)>& change) EXCLUDES(mutex_);
  // Writes the settings as they are now. Saves from two threads never
  // interleave, and the one that writes last holds the newest settings.
  // Failures are silent.
  void saveConfig() EXCLUDES(saveMutex_, mutex_);

  ViewSettings view() EXCLUDES(mutex_);
  // The view's switches alone: what the view composes with, with no string
  // to copy.
  struct ViewSwitches {
    bool followCaret, smoothZoom, keepPointerInView;
  };
  ViewSwitches viewSwitches() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    return {view_.followCaret, view_.smoothZoom, view_.keepPointerInView};
  }
  // Changes the view's settings and saves view.json.
  void updateView(const std::function<void(ViewSettings&)>& change) EXCLUDES(saveMutex_, mutex_);
  void setFollowCaret(bool on) EXCLUDES(saveMutex_, mutex_) {
    updateView([on](ViewSettings& v) { v.followCaret = on; });
  }

  KeyBindingMap keyBindings() EXCLUDES(mutex_);
  // Sets the bindings and saves hotkeys.json; false when the save failed
  // (the bindings are set all the same). A command whose keys were changed
  // by hand in the file since it was read or written, and not by this run,
  // takes the file's keys unless they clash with another command's:
  // *bindings becomes what is now in force.
  bool setKeyBindings(KeyBindingMap* bindings) EXCLUDES(saveMutex_, mutex_);

  // stage.json (src/core/stage_journal_codec.h): what current() returns,
  // taken inside the save lock, so the save that comes last holds the
  // newest windows. False when the file could not be written.
  bool saveStageJournal(const std::function<std::map<windowHandle, SavedWindow>()>& current) EXCLUDES(saveMutex_);
  // The journal on disk; nothing when there is none or it cannot be read at
  // all (no permission, over 1 MiB: logged, and never saved over this run).
  // One that is damaged gives what salvageStageJournal reads of it, and is
  // kept as "stage.json.unreadable" before it is next saved (logged).
  std::optional<std::map<windowHandle, SavedWindow>> readStageJournal() EXCLUDES(saveMutex_);

  // The files whose last save failed (read-only, a full disk, left alone
  // as unreadable): by name, in the order found. What was changed holds
  // for this run only.
  std::vector<std::string> unsavedFiles() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    return unsaved_;
  }

  std::string configPath();
  std::string pathBesideConfig(std::string_view fileName);

 private:
  // Creates the file's folder if needed and replaces the file's contents all
  // at once (a crash leaves the old or the new text, never half). A failed
  // save leaves no temporary file behind.
  bool replaceFile(const std::string& path, const std::string& text) REQUIRES(saveMutex_);
  void loadConfig() EXCLUDES(saveMutex_, mutex_);
  void loadView() EXCLUDES(saveMutex_, mutex_);
  void loadKeys() EXCLUDES(saveMutex_, mutex_);
  // updateView's change and save, under the save lock.
  void saveView(const std::function<void(ViewSettings&)>& change) EXCLUDES(saveMutex_, mutex_);
  // Before a save: settings changed by hand in the file since it was read
  // or written, and not by this run since, are taken from the file, for
  // every row of the file (src/core/settings_fields.h). A file that was
  // missing or unusable when last read is merged the same way once it is
  // there and usable: against what this run held then.
  void mergeEditsOnDisk() REQUIRES(saveMutex_) EXCLUDES(mutex_);
  void mergeViewEditsOnDisk() REQUIRES(saveMutex_) EXCLUDES(mutex_);
  void mergeKeyEditsOnDisk(KeyBindingMap* bindings) REQUIRES(saveMutex_);
  // The file's text now, where it is readable and differs from what was
  // last read or written (last: nothing when no file was there); nothing
  // otherwise. A file left alone that is readable or gone since may be
  // saved again.
  std::optional<std::string> editedOnDisk(const std::string& path, const std::optional<std::string>& last)
      REQUIRES(saveMutex_);
  // Reads a file; one there that cannot be read at all is left alone.
  bool readKnownFile(const std::string& path, std::string* text) EXCLUDES(saveMutex_);
  // After a read that failed: whether something is there all the same (not
  // readable by this user, or too large), which is then not saved over.
  bool leaveAloneIfThere(const std::string& path) REQUIRES(saveMutex_);
  // A file's text that cannot be taken whole: copied to "<name>.unreadable"
  // by the file's next save (logged).
  void keepAside(const std::string& path, const std::string& text, bool atStart) REQUIRES(saveMutex_);
  // Copies what keepAside noted for the file, numbered as at start.
  void writeKeptCopies(const std::string& path) REQUIRES(saveMutex_);
  // After a save: a settings file is listed while its saves fail (logged
  // once).
  void noteWhetherSaved(const std::string& path, bool saved) REQUIRES(saveMutex_) EXCLUDES(mutex_);
  std::string nameOf(const std::string& path);
  void note(const std::string& line) {
    if (note_) note_(line);
  }

  System& system_;
  std::function<void(const std::string&)> note_;
  std::function<void()> viewChanged_;
  Mutex saveMutex_ ACQUIRED_BEFORE(mutex_);
  // Files found unusable, with what they held, oldest first: kept aside
  // before their next save.
  std::map<std::string, std::vector<std::string>> unreadable_ GUARDED_BY(saveMutex_);
  // Files there that could not be read: never saved over while so.
  std::set<std::string> leftAlone_ GUARDED_BY(saveMutex_);
  // A file as last read or written (nothing when none was there), and what
  // this run then held of it: the common base of this run's changes and a
  // hand edit made meanwhile.
  template <typename Value>
  struct OnDisk {
    std::optional<std::string> text;
    Value value;
  };
  OnDisk<StageConfig> configOnDisk_ GUARDED_BY(saveMutex_);
  OnDisk<ViewSettings> viewOnDisk_ GUARDED_BY(saveMutex_);
  OnDisk<KeyBindingMap> keysOnDisk_ GUARDED_BY(saveMutex_) = {std::nullopt, defaultKeyBindings()};
  Mutex mutex_;
  std::vector<std::string> unsaved_ GUARDED_BY(mutex_);
  StageConfig config_ GUARDED_BY(mutex_);
  bool configFound_ GUARDED_BY(mutex_) = false;
  // view.json: whether the view follows the text caret and keyboard focus
  // as well as the mouse (src/core/follow.h), and how the zoom changes.
  ViewSettings view_ GUARDED_BY(mutex_);
  KeyBindingMap keyBindings_ GUARDED_BY(mutex_) = defaultKeyBindings();
};

}  // namespace vistrel
