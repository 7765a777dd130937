/*
 * Carries out one action on the calling thread: a setting is stored through its field row, and a
 * command becomes a call on the stage, vision, reading, front or check runner. An API action given
 * by name is looked up first and then takes the same path. For a setting the order matters: the
 * value is tried, then stored, and only then are the speaker or the watcher told, because they are
 * given or look up the stored value.
 */
#include "src/app/actions.h"

#include "src/core/settings_codec.h"
#include "src/core/settings_fields.h"
#include "src/core/view_codec.h"

namespace vistrel {
namespace {

// Whether the API's value is one the row takes: anything outside a
// setting's range or choices changes nothing, and nothing is saved.
template <typename Record>
bool takes(const FieldRow<Record>& row, const std::string& value) {
  // take() both judges a value and writes it, so the trial goes to a record that is thrown away.
  Record scratch;
  return row.take(scratch, value);
}

}  // namespace

void Actions::run(const Action& action) {
  // A setting wins when an action carries both; an action with neither does nothing.
  if (action.setting) return runSetting(*action.setting, action.value);
  if (!action.command) return;
  switch (*action.command) {
    case Command::kToggleFullScreen: stage_.toggle(FitMode::kFitScreen); break;
    case Command::kToggleFullWidth: stage_.toggle(FitMode::kFitHorizontalWidth); break;
    case Command::kRestore: stage_.restore(); break;
    case Command::kZoomIn: stage_.adjustZoom(false, zoomStepValue(settings_.view().zoomStep)); break;
    case Command::kZoomOut: stage_.adjustZoom(false, -zoomStepValue(settings_.view().zoomStep)); break;
    case Command::kZoomReset: stage_.adjustZoom(true, 0); break;
    case Command::kCycleFilter: vision_.cycleFilter(); break;
    case Command::kPanLeft: stage_.pan(-1, 0); break;
    case Command::kPanRight: stage_.pan(1, 0); break;
    case Command::kPanUp: stage_.pan(0, -1); break;
    case Command::kPanDown: stage_.pan(0, 1); break;
    case Command::kSpeakUnderCursor: reading_.speakUnderCursor(); break;
    case Command::kReadTextUnderPointer: reading_.readTextUnderPointer(); break;
    case Command::kReadSelection: reading_.readSelection(); break;
    case Command::kStopReading: reading_.stop(); break;
    case Command::kCheckThisPc:
      if (check_) check_();
      break;
    case Command::kToggleLowVisionProfile: vision_.toggleLowVisionProfile(); break;
    case Command::kOpenControlPage: front_.openControlPage(); break;
    case Command::kQuit:
      stage_.restore();
      front_.quit();
      break;
  }
}

void Actions::runNamed(std::string_view name, std::string value) {
  if (std::optional<Action> action = actionNamed(name, std::move(value))) run(*action);
}

void Actions::runSetting(Setting setting, const std::string& value) {
  // The profile and the filter are shown as well as stored: Vision does both.
  if (setting == Setting::kLowVision) return vision_.setLowVisionProfile(switchOn(value));
  // Like the profile above, this returns at once, past both the trial and afterSetting().
  if (setting == Setting::kFilter) return vision_.setFilter(value);
  if (const FieldRow<ViewSettings>* row = rowFor(viewFields(), setting)) {
    if (!takes(*row, value)) return;
    settings_.updateView([&](ViewSettings& v) { row->take(v, value); });  // saves view.json
    return afterSetting(setting, value);
  }
  // A setting with no row in either table is dropped without a word.
  const FieldRow<StageConfig>* row = rowFor(configFields(), setting);
  if (!row || !takes(*row, value)) return;
  settings_.updateConfig([&](StageConfig& c) { row->take(c, value); });
  afterSetting(setting, value);
  // The config needs this save of its own, unlike the view settings.
  settings_.saveConfig();
}

void Actions::afterSetting(Setting setting, const std::string& value) {
  switch (setting) {
    case Setting::kSpokenCues:
      if (!switchOn(value)) speech_.closeSpeaker();
      break;
    // The watcher looks the switch up in the stored config, so the update must come first.
    case Setting::kDoubleTapCtrl: watcher_.switchChanged(); break;
    case Setting::kVoiceRate:
    case Setting::kVoiceVolume:
    case Setting::kVoiceName: speech_.setVoice(settings_.view().voice); break;
    default: break;  // the settings the program reads where it needs them
  }
}

}  // namespace vistrel
