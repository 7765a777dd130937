// The view's own settings, in view.json beside the settings file (whose form
// stays as it is):
//   {"followCaret":true,"keepPointerInView":true,"zoomStep":0.5,"wheelZoom":"ctrlAlt","smoothZoom":true,
//    "welcome":false,"voiceRate":2,"voiceVolume":100,"voiceName":"","controlPort":52493}
// A missing or unusable file means the defaults, and so does a member that
// is missing or holds a value outside its choices; saves replace the file the
// same crash-safe way as the settings. Each member is a row of viewFields().
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "src/core/choices.h"
#include "src/core/settings_fields.h"
#include "src/core/speech_text.h"
#include "src/json/json_writer.h"

namespace vistrel {

struct ViewSettings {
  bool followCaret = true;
  bool keepPointerInView = true;                      // the pointer over the staged window stays in the view
  ZoomStep zoomStep = ZoomStep::kHalf;                // what one zoom command adds: 0.25, 0.5 or 1
  WheelZoomKeys wheelZoom = WheelZoomKeys::kCtrlAlt;  // which keys make the wheel zoom: "ctrlAlt" or "off"
  bool smoothZoom = true;
  bool welcome = false;  // the control page greets a new user until "Got it"
  // The port the control server had last: tried first at the next start, so
  // an open page or a bookmark finds the program again. 0: none yet.
  int controlPort = 0;
  // The voice the program speaks in: "voiceRate" (-10 to 10), "voiceVolume"
  // (0 to 100) and "voiceName" ("": the default voice).
  VoiceSettings voice;
  friend bool operator==(const ViewSettings&, const ViewSettings&) = default;
};

// The zoom step a text names ("0.25", "0.5", "1" and the like), or nothing.
std::optional<ZoomStep> parseZoomStep(std::string_view text);
// The wheel's keys a text names ("ctrlAlt", "off"), or nothing.
std::optional<WheelZoomKeys> parseWheelZoom(std::string_view text);

// A voice's rate or volume from a text ("-3", "80"): a whole number within
// its range, or nothing.
std::optional<int> parseVoiceRate(std::string_view text);
std::optional<int> parseVoiceVolume(std::string_view text);
// Whether a text can be a voice's name: short, on one line.
bool usableVoiceName(std::string_view name);

// view.json's members, one row each, in the file's order.
std::span<const FieldRow<ViewSettings>> viewFields();

// The settings from the file's text: nothing when the text is not a JSON
// object; members by the settings key rules, each one unusable keeping its
// default.
std::optional<ViewSettings> decodeViewSettings(std::string_view text);

// The file's text.
std::string encodeViewSettings(const ViewSettings& settings);
// The members a person sets (the rows with a setting action), into an
// object the writer has open (GET /api/view adds its own after them); the
// file adds controlPort.
void writeViewSettingsMembers(JsonWriter& writer, const ViewSettings& settings);

}  // namespace vistrel
