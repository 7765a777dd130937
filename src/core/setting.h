// The control API's actions that take a value and change a setting. Each
// names the row of a settings file that holds its setting
// (src/core/settings_fields.h), which also holds the action's name.
#pragma once

namespace vistrel {

enum class Setting {
  kLowVision,
  kEngine,
  kFilter,
  kSpokenCues,
  kFollowCaret,
  kDoubleTapCtrl,
  kZoomStep,
  kWheelZoom,
  kSmoothZoom,
  kKeepPointerInView,
  kWelcome,
  kVoiceRate,
  kVoiceVolume,
  kVoiceName,
};

}  // namespace vistrel
