#include "src/app/actions.h"

namespace vistrel {
namespace {

bool isOn(const std::string& value) { return value == "on"; }

}  // namespace

void Actions::run(const Action& action) {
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

void Actions::changeVoice(const std::function<void(VoiceSettings&)>& change) {
  settings_.updateView([&](ViewSettings& v) { change(v.voice); });
  speech_.setVoice(settings_.view().voice);
}

void Actions::runNamed(std::string_view name, std::string value) {
  if (std::optional<Action> action = actionNamed(name, std::move(value))) run(*action);
}

void Actions::runSetting(Setting setting, const std::string& value) {
  switch (setting) {
    case Setting::kLowVision: vision_.setLowVisionProfile(isOn(value)); return;
    case Setting::kFilter: vision_.setFilter(value); return;
    case Setting::kFollowCaret: settings_.setFollowCaret(isOn(value)); return;
    case Setting::kSmoothZoom: settings_.updateView([&](ViewSettings& v) { v.smoothZoom = isOn(value); }); return;
    case Setting::kKeepPointerInView:
      settings_.updateView([&](ViewSettings& v) { v.keepPointerInView = isOn(value); });
      return;
    case Setting::kWelcome: settings_.updateView([&](ViewSettings& v) { v.welcome = isOn(value); }); return;
    // Anything outside a setting's range changes nothing.
    case Setting::kVoiceRate:
      if (std::optional<int> rate = parseVoiceRate(value)) changeVoice([&](VoiceSettings& v) { v.rate = *rate; });
      return;
    case Setting::kVoiceVolume:
      if (std::optional<int> volume = parseVoiceVolume(value)) {
        changeVoice([&](VoiceSettings& v) { v.volume = *volume; });
      }
      return;
    case Setting::kVoiceName:
      if (usableVoiceName(value)) changeVoice([&](VoiceSettings& v) { v.name = value; });
      return;
    case Setting::kZoomStep:
      // Anything but the three steps changes nothing.
      if (std::optional<ZoomStep> step = parseZoomStep(value))
        settings_.updateView([&](ViewSettings& v) { v.zoomStep = *step; });
      return;
    case Setting::kWheelZoom:
      if (std::optional<WheelZoomKeys> keys = parseWheelZoom(value)) {
        settings_.updateView([&](ViewSettings& v) { v.wheelZoom = *keys; });
      }
      return;
    case Setting::kEngine: settings_.updateConfig([&](StageConfig& c) { c.engine = value; }); break;
    case Setting::kSpokenCues:
      settings_.updateConfig([&](StageConfig& c) { c.spokenCues = isOn(value); });
      if (!isOn(value)) speech_.closeSpeaker();
      break;
    case Setting::kDoubleTapCtrl:
      settings_.updateConfig([&](StageConfig& c) { c.doubleTapCtrl = isOn(value); });
      watcher_.switchChanged();
      break;
  }
  settings_.saveConfig();
}

}  // namespace vistrel
