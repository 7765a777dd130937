#include "src/core/view_codec.h"

#include <array>

#include "src/json/json_reader.h"
#include "src/json/json_writer.h"

namespace vistrel {
namespace {

constexpr std::array<std::string_view, 10> kKeys = {"followCaret",       "zoomStep", "wheelZoom",   "smoothZoom",
                                                    "keepPointerInView", "welcome",  "controlPort", "voiceRate",
                                                    "voiceVolume",       "voiceName"};
// Longer than any voice's name.
constexpr std::size_t kMaxVoiceName = 256;
// Ports under 1024 are the system's; a number outside the rest is no port.
constexpr double kFirstUserPort = 1024;
constexpr double kLastPort = 65535;
constexpr std::array<ZoomStep, 3> kZoomSteps = {ZoomStep::kQuarter, ZoomStep::kHalf, ZoomStep::kWhole};

std::optional<ZoomStep> zoomStepOf(double value) {
  for (ZoomStep step : kZoomSteps)
    if (zoomStepValue(step) == value) return step;
  return std::nullopt;
}

// A whole number within [low, high].
std::optional<int> wholeWithin(double value, int low, int high) {
  if (!(value >= low && value <= high) || value != static_cast<double>(static_cast<int>(value))) return std::nullopt;
  return static_cast<int>(value);
}

std::optional<int> parseWholeWithin(std::string_view text, int low, int high) {
  bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  int value = 0;
  for (char digit : text) value = value * 10 + (digit - '0');
  return wholeWithin(negative ? -value : value, low, high);
}

}  // namespace

std::optional<int> parseVoiceRate(std::string_view text) {
  return parseWholeWithin(text, VoiceSettings::kMinRate, VoiceSettings::kMaxRate);
}

std::optional<int> parseVoiceVolume(std::string_view text) {
  return parseWholeWithin(text, 0, VoiceSettings::kMaxVolume);
}

bool usableVoiceName(std::string_view name) {
  return name.size() <= kMaxVoiceName && name.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos;
}

std::optional<ZoomStep> parseZoomStep(std::string_view text) {
  struct Name {
    std::string_view text;
    ZoomStep step;
  };
  for (const Name& name : {Name{"0.25", ZoomStep::kQuarter}, Name{"0.5", ZoomStep::kHalf},
                           Name{"0.50", ZoomStep::kHalf}, Name{"1", ZoomStep::kWhole}, Name{"1.0", ZoomStep::kWhole}}) {
    if (text == name.text) return name.step;
  }
  return std::nullopt;
}

std::optional<WheelZoomKeys> parseWheelZoom(std::string_view text) {
  Choice<WheelZoomKeys> choice(text);
  return choice.known() ? std::optional(choice.value()) : std::nullopt;
}

std::optional<ViewSettings> decodeViewSettings(std::string_view text) {
  std::optional<JsonValue> document = parseWholeJson(text);
  if (!document || !document->isObject()) return std::nullopt;
  ViewSettings settings;
  const ViewSettings defaults;
  forEachFieldMember(*document, kKeys, [&](std::size_t field, const JsonValue& value) {
    switch (field) {
      case 0: settings.followCaret = value.isBool() ? value.boolean : defaults.followCaret; break;
      case 1:
        settings.zoomStep = value.kind == JsonValue::Kind::kNumber
                                ? zoomStepOf(value.number).value_or(defaults.zoomStep)
                                : defaults.zoomStep;
        break;
      case 2:
        settings.wheelZoom =
            value.isString() ? parseWheelZoom(value.string).value_or(defaults.wheelZoom) : defaults.wheelZoom;
        break;
      case 3: settings.smoothZoom = value.isBool() ? value.boolean : defaults.smoothZoom; break;
      case 4: settings.keepPointerInView = value.isBool() ? value.boolean : defaults.keepPointerInView; break;
      case 5: settings.welcome = value.isBool() ? value.boolean : defaults.welcome; break;
      case 6:
        if (value.kind == JsonValue::Kind::kNumber && value.number >= kFirstUserPort && value.number <= kLastPort &&
            value.number == static_cast<double>(static_cast<int>(value.number))) {
          settings.controlPort = static_cast<int>(value.number);
        }
        break;
      case 7:
        if (value.kind == JsonValue::Kind::kNumber) {
          settings.voice.rate =
              wholeWithin(value.number, VoiceSettings::kMinRate, VoiceSettings::kMaxRate).value_or(defaults.voice.rate);
        }
        break;
      case 8:
        if (value.kind == JsonValue::Kind::kNumber) {
          settings.voice.volume =
              wholeWithin(value.number, 0, VoiceSettings::kMaxVolume).value_or(defaults.voice.volume);
        }
        break;
      case 9:
        if (value.isString() && usableVoiceName(value.string)) settings.voice.name = value.string;
        break;
    }
  });
  return settings;
}

std::string encodeViewSettings(const ViewSettings& settings) {
  JsonWriter writer(JsonWriter::Style::kCompact);
  writer.beginObject();
  writeViewSettingsMembers(writer, settings);
  writer.key(kKeys[6]);
  writer.number(settings.controlPort);
  writer.endObject();
  return writer.release();
}

void writeViewSettingsMembers(JsonWriter& writer, const ViewSettings& settings) {
  writer.key(kKeys[0]);
  writer.boolean(settings.followCaret);
  writer.key(kKeys[4]);
  writer.boolean(settings.keepPointerInView);
  writer.key(kKeys[1]);
  writer.number(zoomStepValue(settings.zoomStep));
  writer.key(kKeys[2]);
  writer.string(Choice<WheelZoomKeys>(settings.wheelZoom).text());
  writer.key(kKeys[3]);
  writer.boolean(settings.smoothZoom);
  writer.key(kKeys[5]);
  writer.boolean(settings.welcome);
  writer.key(kKeys[7]);
  writer.number(settings.voice.rate);
  writer.key(kKeys[8]);
  writer.number(settings.voice.volume);
  writer.key(kKeys[9]);
  writer.string(settings.voice.name);
}

}  // namespace vistrel
