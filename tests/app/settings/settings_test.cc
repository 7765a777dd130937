#include "src/core/settings_codec.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <thread>
#include <utility>

#include "src/base/win_constants.h"
#include "src/core/filters.h"
#include "src/core/key_bindings_codec.h"
#include "src/core/settings_fields.h"
#include "src/core/view_codec.h"
#include "src/json/json_reader.h"
#include "tests/app_fixture.h"

namespace vistrel {
namespace {

const char kDefaults[] =
    "{\n"
    "  \"engineMode\": \"opticalStage\",\n"
    "  \"fitMode\": \"fitScreen\",\n"
    "  \"filterMode\": \"normal\",\n"
    "  \"lowVisionProfile\": false,\n"
    "  \"doubleTapCtrl\": false,\n"
    "  \"spokenCues\": false\n"
    "}";

class SettingsTest : public SimTest {
 protected:
  void writeSettings(const std::string& text) {
    std::filesystem::create_directories(home + "/.config/vistrel");
    ASSERT_TRUE(sim.system.writeFile(app.settings().configPath(), text));
  }
  std::string settingsFile() {
    std::string text;
    EXPECT_TRUE(sim.system.readFile(app.settings().configPath(), &text));
    return text;
  }
  std::string fitMode() { return std::string(app.stage().live().fitMode.text()); }
  void loadAfter(const StageConfig& before) {
    setConfig([&](StageConfig& c) { c = before; });
    app.loadSettings();
  }
  // Back to the settings of a program that has read nothing.
  void resetSettings() {
    setConfig([](StageConfig& c) { c = StageConfig{}; });
    app.stage().setFitMode(FitMode::kFitScreen);
  }
};

TEST_F(SettingsTest, PathIsUnderTheHomeDirectory) {
  EXPECT_EQ(app.settings().configPath(), home + "/.config/vistrel/config.json");
  sim.system.setEnv("USERPROFILE", home + "//./");
  EXPECT_EQ(app.settings().configPath(), home + "/.config/vistrel/config.json");
  sim.system.unsetEnv("USERPROFILE");
  EXPECT_EQ(app.settings().configPath(), ".config/vistrel/config.json");
}

TEST_F(SettingsTest, WrittenFormIsExact) {
  EXPECT_EQ(encodeStageConfig(StageConfig{}), kDefaults);
  EXPECT_EQ(std::string(kDefaults).size(), 164u);
  EXPECT_FALSE(std::filesystem::exists(app.settings().configPath())) << "nothing is written until a setting changes";

  app.vision().cycleFilter();
  std::string text = settingsFile();
  EXPECT_EQ(text.size(), 169u);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7);
  EXPECT_EQ(text.back(), '}');
  EXPECT_NE(text.find("\"filterMode\": \"smartInvert\","), std::string::npos);
}

TEST_F(SettingsTest, RoundTripKeepsUnknownNamesAndEscapes) {
  StageConfig odd{"smartHybrid", "fitHorizontalWidth", "sepia & <b>", true, false, true};
  setConfig([&](StageConfig& c) { c = odd; });
  app.settings().saveConfig();
  EXPECT_NE(settingsFile().find("sepia \\u0026 \\u003cb\\u003e"), std::string::npos);
  resetSettings();
  app.loadSettings();
  EXPECT_EQ(config(), odd);
  EXPECT_EQ(fitMode(), "fitHorizontalWidth");
}

TEST_F(SettingsTest, DecodeRules) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<StageConfig> expected;  // nothing: the file is ignored
  };
  StageConfig blank{"", "", "", false, false, false};
  std::vector<Case> cases = {
      {"empty object", "{}", blank},
      {"null", " null ", blank},
      {"null members", R"({"engineMode":null,"spokenCues":null})", blank},
      {"case-insensitive key", R"({"FilterMode":"grayscale"})", StageConfig{"", "", "grayscale", false, false, false}},
      {"exact key wins over its case variant", R"({"filtermode":"amberNight","filterMode":"grayscale"})",
       StageConfig{"", "", "grayscale", false, false, false}},
      {"later duplicate wins", R"({"spokenCues":true,"spokenCues":false,"doubleTapCtrl":false,"doubleTapCtrl":true})",
       StageConfig{"", "", "", false, true, false}},
      {"unknown keys ignored", R"({"zoom":3,"fitMode":"fitScreen","extra":{"a":[1]}})",
       StageConfig{"", "fitScreen", "", false, false, false}},
      {"string for a boolean", R"({"filterMode":"grayscale","spokenCues":"true"})", std::nullopt},
      {"number for a string", R"({"engineMode":1})", std::nullopt},
      {"boolean for a string", R"({"fitMode":true})", std::nullopt},
      {"trailing comma", R"({"spokenCues":true,})", std::nullopt},
      {"trailing text", R"({"spokenCues":true} x)", std::nullopt},
      {"two values", "{} {}", std::nullopt},
      {"byte-order mark", "\xEF\xBB\xBF{}", std::nullopt},
      {"empty file", "", std::nullopt},
      {"array", "[]", std::nullopt},
      {"missing brace", R"({"spokenCues":true)", std::nullopt},
      {"invalid UTF-8 in a string is kept", "{\"filterMode\":\"a\xFF\"}",
       StageConfig{"", "", "a\xFF", false, false, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decodeStageConfig(c.text), c.expected) << c.name;
  }
}

TEST_F(SettingsTest, InvalidBytesAreSavedAsReplacementCharacters) {
  writeSettings("{\"filterMode\":\"a\xFF\"}");
  app.loadSettings();
  app.settings().saveConfig();
  EXPECT_NE(settingsFile().find("\"filterMode\": \"a\\ufffd\","), std::string::npos);
}

TEST_F(SettingsTest, LoadAppliesNonEmptyTextsAndEverySwitch) {
  writeSettings(R"({"engineMode":"","fitMode":"fitHorizontalWidth","filterMode":"grayscale","doubleTapCtrl":true})");
  loadAfter(StageConfig{"smartHybrid", "fitScreen", "normal", true, false, true});
  EXPECT_EQ(config(), (StageConfig{"smartHybrid", "fitHorizontalWidth", "grayscale", false, true, false}));
  EXPECT_EQ(fitMode(), "fitHorizontalWidth");

  writeSettings(R"({"fitMode":""})");
  resetSettings();
  app.loadSettings();
  EXPECT_EQ(fitMode(), "fitScreen");
}

TEST_F(SettingsTest, UnusableFileChangesNothing) {
  StageConfig before{"smartHybrid", "fitScreen", "amberNight", true, true, true};
  writeSettings(R"({"filterMode":"grayscale","spokenCues":"yes"})");
  loadAfter(before);
  EXPECT_EQ(config(), before);
  std::filesystem::remove(app.settings().configPath());
  loadAfter(before);
  EXPECT_EQ(config(), before);
}

// What is not a regular file of at most 1 MiB is unusable, and never
// waited on: a FIFO with no writer, an endless device, a huge file.
TEST_F(SettingsTest, OnlyASmallRegularFileIsRead) {
  StageConfig before{"smartHybrid", "fitScreen", "amberNight", true, true, true};
  std::filesystem::create_directories(home + "/.config/vistrel");
  ASSERT_EQ(::mkfifo(app.settings().configPath().c_str(), 0600), 0);
  loadAfter(before);
  EXPECT_EQ(config(), before) << "a FIFO";
  std::filesystem::remove(app.settings().configPath());
  std::filesystem::create_symlink("/dev/zero", app.settings().configPath());
  loadAfter(before);
  EXPECT_EQ(config(), before) << "a link to /dev/zero";
  std::filesystem::remove(app.settings().configPath());
  writeSettings(R"({"filterMode":"grayscale"})" + std::string(1024 * 1024, ' '));
  loadAfter(before);
  EXPECT_EQ(config(), before) << "over 1 MiB";
  writeSettings(R"({"filterMode":"grayscale"})" + std::string(1024 * 1024 - 30, ' '));
  loadAfter(before);
  EXPECT_EQ(config().filter, "grayscale") << "just under 1 MiB";
}

// A settings file that is there but cannot be read (over 1 MiB, or not a
// file at all) is no first start, and no save replaces it.
TEST_F(SettingsTest, AFileThatCannotBeReadIsLeftAsItIs) {
  const std::string large = R"({"filterMode":"grayscale"})" + std::string(1024 * 1024, ' ');
  writeSettings(large);
  std::string dir = home + "/.config/vistrel";
  std::filesystem::create_directories(dir + "/view.json");  // a folder where a file should be
  App next(Os{desktop, sim.shell, sim.magnifier, sim.clock, system});
  next.start();
  EXPECT_FALSE(next.firstRun()) << "a settings file is there";
  next.vision().cycleFilter();
  next.settings().setFollowCaret(false);
  next.shutdown();
  EXPECT_EQ(std::filesystem::file_size(app.settings().configPath()), large.size()) << "not saved over";
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/view.json"));
  std::string log;
  ASSERT_TRUE(sim.system.readFile(dir + "/vistrel.log", &log));
  EXPECT_NE(log.find("config.json is there but could not be read"), std::string::npos) << log;
  EXPECT_NE(log.find("view.json is there but could not be read"), std::string::npos) << log;
}

// A hand edit made while the program runs is kept: the next save takes
// what the file says now for every setting this run did not change.
TEST_F(SettingsTest, AHandEditWhileRunningSurvivesTheNextSave) {
  writeSettings(kDefaults);
  app.loadSettings();
  writeSettings(R"({"engineMode":"smartHybrid","fitMode":"fitScreen","filterMode":"normal","spokenCues":true})");
  app.vision().cycleFilter();  // this run changes the filter, and saves
  std::optional<StageConfig> saved = decodeStageConfig(settingsFile());
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->filter, Filter::kSmartInvert) << "this run's change";
  EXPECT_EQ(saved->engine, Engine::kSmartHybrid) << "the hand edit";
  EXPECT_TRUE(saved->spokenCues) << "the hand edit";
  EXPECT_EQ(config(), *saved) << "and the program now holds the same";

  writeSettings(R"({"filterMode":"grayscale"})");  // both changed the filter: this run's save wins
  app.vision().setFilter("amberNight");
  EXPECT_EQ(decodeStageConfig(settingsFile())->filter, Filter::kAmberNight);
}

// The same for view.json: the next save keeps what this run changed and
// takes the file's value for the rest.
TEST_F(SettingsTest, AHandEditOfTheViewSettingsSurvivesTheNextSave) {
  app.settings().setFollowCaret(false);
  std::string path = app.settings().pathBesideConfig("view.json");
  ViewSettings edited = app.settings().view();
  edited.zoomStep = ZoomStep::kWhole;
  edited.smoothZoom = false;
  ASSERT_TRUE(sim.system.writeFile(path, encodeViewSettings(edited)));
  app.settings().updateView([](ViewSettings& v) { v.keepPointerInView = false; });
  std::string text;
  ASSERT_TRUE(sim.system.readFile(path, &text));
  std::optional<ViewSettings> saved = decodeViewSettings(text);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->zoomStep, ZoomStep::kWhole) << "the hand edit";
  EXPECT_FALSE(saved->smoothZoom) << "the hand edit";
  EXPECT_FALSE(saved->keepPointerInView) << "this run's change";
  EXPECT_FALSE(saved->followCaret) << "this run's earlier change";
  EXPECT_EQ(app.settings().view(), *saved) << "and the program now holds the same";
  ASSERT_TRUE(sim.system.writeFile(path, "{\"followCaret\": tru"));  // a broken edit changes nothing
  app.settings().setFollowCaret(true);
  ASSERT_TRUE(sim.system.readFile(path, &text));
  EXPECT_EQ(decodeViewSettings(text)->zoomStep, ZoomStep::kWhole);
}

// A settings file as the program keeps it: its rows, where it is, its
// codec and what the program holds of it now.
template <typename Record>
struct KeptFile {
  std::span<const FieldRow<Record>> rows;
  std::string path;
  std::string (*encode)(const Record&);
  std::optional<Record> (*decode)(std::string_view);
  std::function<Record()> held;
};

// The record with the row's member changed to another value a person could
// write, from the first of these JSON values the row reads as one.
template <typename Record>
std::optional<Record> editedByHand(const FieldRow<Record>& row, const Record& now) {
  for (const char* json : {"true", "false", "1", "-3", "52493", "\"off\"", "\"Zira\""}) {
    Record edited = now;
    if (row.read(edited, *parseWholeJson(json)) && !row.same(edited, now)) return edited;
  }
  return std::nullopt;
}

// Another row of the file that the API sets, and a value that changes it.
template <typename Record>
std::optional<std::pair<const FieldRow<Record>*, std::string>> anotherChange(std::span<const FieldRow<Record>> rows,
                                                                             const FieldRow<Record>& edited,
                                                                             const Record& now) {
  for (const FieldRow<Record>& row : rows) {
    if (!row.setting || &row == &edited) continue;
    for (const char* value : {"on", "off", "1", "0.25", "Zira"}) {
      Record changed = now;
      if (row.take(changed, value) && !row.same(changed, now)) return std::pair(&row, std::string(value));
    }
  }
  return std::nullopt;
}

class HandEditTest : public SettingsTest {
 protected:
  // For each member in turn: a hand edit of it, then a change of another
  // setting through the API, which saves the file.
  template <typename Record>
  void expectEveryHandEditKept(const KeptFile<Record>& file) {
    for (const FieldRow<Record>& row : file.rows) {
      SCOPED_TRACE(std::string(row.key));
      std::optional<Record> edited = editedByHand(row, file.held());
      ASSERT_TRUE(edited) << "no hand edit changes this member";
      ASSERT_TRUE(sim.system.writeFile(file.path, file.encode(*edited)));
      auto change = anotherChange(file.rows, row, *edited);
      ASSERT_TRUE(change) << "no other setting of the file to change";
      app.actions().runNamed(change->first->action, change->second);
      std::string text;
      ASSERT_TRUE(sim.system.readFile(file.path, &text));
      std::optional<Record> saved = file.decode(text);
      ASSERT_TRUE(saved) << text;
      EXPECT_TRUE(row.same(*saved, *edited)) << "the hand edit is kept: " << text;
      EXPECT_TRUE(row.same(file.held(), *edited)) << "and the program holds it";
      EXPECT_FALSE(change->first->same(*saved, *edited))
          << change->first->action << " " << change->second << ": this run's change is saved: " << text;
    }
  }
};

TEST_F(HandEditTest, AHandEditOfAnyMemberSurvivesTheNextSave) {
  app.settings().saveConfig();  // both files written: a hand edit is made to what the program wrote
  app.settings().updateView([](ViewSettings&) {});
  expectEveryHandEditKept(KeptFile<StageConfig>{configFields(), app.settings().configPath(), encodeStageConfig,
                                                decodeStageConfig, [this] { return config(); }});
  expectEveryHandEditKept(KeptFile<ViewSettings>{viewFields(), app.settings().pathBesideConfig("view.json"),
                                                 encodeViewSettings, decodeViewSettings,
                                                 [this] { return app.settings().view(); }});
}

// Each settings file, edited by hand while the program runs, then another
// of its settings saved: a usable edit is taken, a broken one is kept
// aside (and logged) before the save replaces it, and a file made while
// none was there, or fixed after it was unreadable at start, is taken like
// one read at start.
TEST_F(SettingsTest, EveryHandEditIsTakenOrKeptAside) {
  struct File {
    const char* name;
    const char* edit;                   // one setting changed by hand
    std::vector<const char*> broken;    // typos
    std::function<void()> saveAnother;  // a change of another setting, saved
    std::function<bool()> editTaken;    // the program holds the edit
  };
  auto keysOfZoomIn = [this] {
    std::vector<KeyCombo> combos = app.settings().keyBindings()[Command::kZoomIn];
    return combos.size() == 1 && formatKeyCombo(combos[0]) == "Ctrl+Shift+F9";
  };
  const std::vector<File> files = {
      {"config.json",
       R"({"spokenCues": true})",
       {R"({"spokenCues": tru})", R"({"spokenCues": "yes"})"},
       [this] { app.vision().cycleFilter(); },
       [this] { return config().spokenCues; }},
      {"view.json",
       R"({"zoomStep": 1})",
       {R"({"zoomStep": 1,})", "\xEF\xBB\xBF{\"zoomStep\": 1}"},
       [this] { app.settings().setFollowCaret(!app.settings().view().followCaret); },
       [this] { return app.settings().view().zoomStep == ZoomStep::kWhole; }},
      {"hotkeys.json",
       R"({"zoomIn": ["Ctrl+Shift+F9"]})",
       {R"({"zoomIn": ["Ctrl+Shift+F9"])", R"({"zoomIn": ["Ctrl+Shift+F99"]})"},
       [this] {
         KeyBindingMap bindings = app.settings().keyBindings();
         bindings[Command::kQuit] = bindings[Command::kQuit].empty()
                                        ? std::vector<KeyCombo>{{MOD_CONTROL | MOD_ALT, 0x7C}}
                                        : std::vector<KeyCombo>{};
         ASSERT_TRUE(app.settings().setKeyBindings(&bindings));
       },
       keysOfZoomIn},
  };
  const std::string dir = home + "/.config/vistrel";
  auto read = [&](const std::string& name) {
    std::string text;
    return sim.system.readFile(dir + "/" + name, &text) ? text : std::string("(none)");
  };
  auto write = [&](const std::string& name, const std::string& text) {
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(sim.system.writeFile(dir + "/" + name, text));
  };
  std::string notes;  // what the log is told
  app.settings().setNoteListener([&](const std::string& line) { notes += line + "\n"; });
  auto removeFiles = [&] {
    for (const File& file : files) {
      for (const char* suffix : {"", ".unreadable", ".unreadable.1"})
        std::filesystem::remove(dir + "/" + file.name + suffix);
    }
  };
  auto startAfresh = [&] {
    notes.clear();
    removeFiles();
    resetSettings();
    app.settings().updateView([](ViewSettings& v) { v = ViewSettings{}; });
    KeyBindingMap defaults = defaultKeyBindings();
    ASSERT_TRUE(app.settings().setKeyBindings(&defaults));
    removeFiles();
  };
  for (const File& file : files) {
    SCOPED_TRACE(file.name);
    for (const char* broken : file.broken) {
      SCOPED_TRACE(broken);
      startAfresh();
      app.loadSettings();
      file.saveAnother();  // the program's own file
      write(file.name, broken);
      file.saveAnother();
      EXPECT_EQ(read(std::string(file.name) + ".unreadable"), broken) << "the broken edit is kept aside";
      EXPECT_NE(read(file.name), broken) << "and the file saved anew";
      EXPECT_NE(notes.find(std::string(file.name) + " was edited into what could not be read"), std::string::npos)
          << notes;
      file.saveAnother();
      EXPECT_EQ(read(std::string(file.name) + ".unreadable"), broken) << "kept once";
      EXPECT_EQ(read(std::string(file.name) + ".unreadable.1"), "(none)");
    }
    {
      SCOPED_TRACE("made while none was there");
      startAfresh();
      app.loadSettings();
      write(file.name, file.edit);
      file.saveAnother();
      EXPECT_TRUE(file.editTaken()) << read(file.name);
    }
    {
      SCOPED_TRACE("fixed after it was unreadable at start");
      startAfresh();
      write(file.name, file.broken[0]);
      app.loadSettings();
      EXPECT_FALSE(file.editTaken());
      write(file.name, file.edit);
      file.saveAnother();
      EXPECT_TRUE(file.editTaken()) << read(file.name);
      EXPECT_EQ(read(std::string(file.name) + ".unreadable"), file.broken[0]) << "what start found is kept";
      EXPECT_NE(notes.find(std::string(file.name) + " could not be read"), std::string::npos) << notes;
    }
    {
      SCOPED_TRACE("edited after it was read at start");
      startAfresh();
      file.saveAnother();
      app.loadSettings();
      write(file.name, file.edit);
      file.saveAnother();
      EXPECT_TRUE(file.editTaken()) << read(file.name);
      EXPECT_EQ(read(std::string(file.name) + ".unreadable"), "(none)");
    }
  }
}

TEST_F(SettingsTest, TemporaryFilesOfInterruptedSavesAreRemoved) {
  writeSettings(kDefaults);
  std::string dir = home + "/.config/vistrel";
  for (const char* stale : {"config.json.tmp-41-0", "config.json.tmp-42-7", "view.json.tmp-9-1"}) {
    std::ofstream(dir + "/" + stale) << "{\"half";
  }
  std::ofstream(dir + "/notes.txt") << "mine";
  app.loadSettings();
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"config.json", "notes.txt"})) << "at start";
  std::ofstream(dir + "/config.json.tmp-43-0") << "{";
  system.failNextReplaceAfter(10);
  app.settings().saveConfig();
  EXPECT_FALSE(std::filesystem::exists(dir + "/config.json.tmp-43-0")) << "after a failed save";
}

TEST_F(SettingsTest, SavingKeepsALinkAndThePermissions) {
  std::string dir = home + "/.config/vistrel";
  std::filesystem::create_directories(dir);
  std::string real = home + "/dotfiles-config.json";
  std::ofstream(real) << kDefaults;
  std::filesystem::permissions(real, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::filesystem::create_symlink(real, app.settings().configPath());
  app.vision().cycleFilter();
  EXPECT_TRUE(std::filesystem::is_symlink(app.settings().configPath())) << "the link stays a link";
  std::string text;
  ASSERT_TRUE(sim.system.readFile(real, &text));
  EXPECT_NE(text.find("smartInvert"), std::string::npos) << "its target holds the new settings";
  EXPECT_EQ(std::filesystem::status(real).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// A link is followed only to a regular file: a save never renames over a
// FIFO or a directory (nor a device) that a settings file links to.
TEST_F(SettingsTest, ASaveThroughALinkToSomethingElseIsRefused) {
  std::string dir = home + "/.config/vistrel";
  std::filesystem::create_directories(dir);
  std::string fifo = home + "/a-fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directories(home + "/a-directory");
  for (const std::string& target : {fifo, home + "/a-directory"}) {
    std::filesystem::remove(dir + "/view.json");
    std::filesystem::create_symlink(target, dir + "/view.json");
    app.settings().setFollowCaret(false);
    EXPECT_TRUE(std::filesystem::is_symlink(dir + "/view.json")) << target;
    EXPECT_EQ(std::filesystem::is_fifo(target), target == fifo) << "still what it was: " << target;
    EXPECT_EQ(std::filesystem::is_directory(target), target != fifo) << target;
  }
  std::filesystem::remove(dir + "/view.json");
  std::filesystem::create_symlink(home + "/not-yet", dir + "/view.json");
  app.settings().setFollowCaret(false);
  EXPECT_TRUE(std::filesystem::is_regular_file(home + "/not-yet")) << "a link to no file yet is followed";
}

// A hand edit that cannot be read is kept aside before the first save
// replaces it, and the log says so.
TEST_F(SettingsTest, AnUnreadableFileIsKeptAsideBeforeItIsReplaced) {
  const std::string withBom = "\xEF\xBB\xBF{\"spokenCues\": true}";
  writeSettings(withBom);
  std::string dir = home + "/.config/vistrel";
  std::ofstream(dir + "/hotkeys.json") << "{\"toggleFull\": \"F3\",}";  // a stray comma
  app.loadSettings();
  EXPECT_FALSE(config().spokenCues) << "the defaults, as before";
  EXPECT_FALSE(std::filesystem::exists(dir + "/config.json.unreadable")) << "nothing written until a save";
  app.vision().cycleFilter();  // saves config.json
  std::string kept;
  ASSERT_TRUE(sim.system.readFile(dir + "/config.json.unreadable", &kept));
  EXPECT_EQ(kept, withBom);
  EXPECT_NE(settingsFile().find("smartInvert"), std::string::npos);
  app.vision().cycleFilter();
  ASSERT_TRUE(sim.system.readFile(dir + "/config.json.unreadable", &kept));
  EXPECT_EQ(kept, withBom) << "kept once, not replaced by later saves";
  EXPECT_FALSE(std::filesystem::exists(dir + "/hotkeys.json.unreadable")) << "not saved yet";
  std::string log;
  ASSERT_TRUE(sim.system.readFile(dir + "/vistrel.log", &log));
  EXPECT_NE(log.find("config.json could not be read"), std::string::npos) << log;
  EXPECT_NE(log.find("hotkeys.json could not be read"), std::string::npos) << log;
  EXPECT_EQ(log.find(home), std::string::npos) << "no paths in the log";
}

// Each run that finds the file broken keeps its copy; the newest five stay.
TEST_F(SettingsTest, EveryUnreadableCopyIsKeptTheNewestFive) {
  std::string dir = home + "/.config/vistrel";
  for (int run = 0; run < 7; ++run) {
    writeSettings("{broken " + std::to_string(run));
    App next(Os{desktop, sim.shell, sim.magnifier, sim.clock, system});
    next.loadSettings();
    next.vision().cycleFilter();  // a save
    next.shutdown();
  }
  auto read = [&](const std::string& name) {
    std::string text;
    return sim.system.readFile(dir + "/" + name, &text) ? text : std::string("(none)");
  };
  EXPECT_EQ(read("config.json.unreadable"), "{broken 6");
  EXPECT_EQ(read("config.json.unreadable.1"), "{broken 5");
  EXPECT_EQ(read("config.json.unreadable.4"), "{broken 2");
  EXPECT_EQ(read("config.json.unreadable.5"), "(none)");
}

TEST_F(SettingsTest, ReadOnlyFileFailsSilentlyAndStaysUntouched) {
  writeSettings(kDefaults);
  std::filesystem::permissions(app.settings().configPath(),
                               std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  app.vision().cycleFilter();
  EXPECT_EQ(settingsFile(), kDefaults);
  EXPECT_EQ(config().filter, "smartInvert") << "the change holds in memory";
}

// A read-only file is said in the status and logged once, not at every
// save; made writable again, it is saved and no longer said.
TEST_F(SettingsTest, AReadOnlyFileIsSaidInTheStatusAndLoggedOnce) {
  writeSettings(kDefaults);
  std::filesystem::permissions(app.settings().configPath(), std::filesystem::perms::owner_read);
  for (int save = 0; save < 3; ++save) app.vision().cycleFilter();
  EXPECT_EQ(settingsFile(), kDefaults);
  EXPECT_EQ(app.settings().unsavedFiles(), std::vector<std::string>{"config.json"});
  EXPECT_NE(app.statusReplyBody().find(R"("unsavedSettings":["config.json"])"), std::string::npos)
      << app.statusReplyBody();
  std::string log;
  ASSERT_TRUE(sim.system.readFile(home + "/.config/vistrel/vistrel.log", &log));
  const std::string line = "config.json could not be saved (is it read-only";
  ASSERT_NE(log.find(line), std::string::npos) << log;
  EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << "once: " << log;

  std::filesystem::permissions(app.settings().configPath(),
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  app.vision().cycleFilter();
  EXPECT_EQ(decodeStageConfig(settingsFile())->filter, config().filter);
  EXPECT_TRUE(app.settings().unsavedFiles().empty());
  EXPECT_EQ(app.statusReplyBody().find("unsavedSettings"), std::string::npos);
}

TEST_F(SettingsTest, AWriteThatFailsHalfWayLeavesTheOldFile) {
  writeSettings(kDefaults);
  setConfig([](StageConfig& c) { c.spokenCues = true; });
  system.failNextReplaceAfter(40);
  app.settings().saveConfig();
  EXPECT_EQ(settingsFile(), kDefaults);
  // (vistrel.log may be there too: a failed save is logged.)
  for (const auto& entry : std::filesystem::directory_iterator(home + "/.config/vistrel")) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
        << "no temporary file is left behind: " << entry.path();
  }
  app.settings().saveConfig();
  EXPECT_NE(settingsFile().find("\"spokenCues\": true"), std::string::npos);
}

TEST_F(SettingsTest, ConcurrentSavesLeaveOneCompleteRecord) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < 25; ++i) {
        setConfig([t](StageConfig& c) { c.filter = (t % 2) ? "grayscale" : "amberNight"; });
        app.settings().saveConfig();
      }
    });
  }
  for (std::thread& t : threads) t.join();
  std::optional<StageConfig> saved = decodeStageConfig(settingsFile());
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->filter, config().filter) << "the last save holds the newest settings";
}

}  // namespace
}  // namespace vistrel
