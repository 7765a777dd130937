/*
 * Converts the view's settings between their struct, JSON and single text values. A table of rows
 * ties each JSON key to a member and to a small kind type whose read and write handle that value;
 * decoding, encoding and the API's listing all walk this table. The text parsers sit apart so that
 * the kinds and outside callers accept the same words. Decoding starts from a default
 * ViewSettings, so a member that a kind leaves alone keeps its initial value.
 */
#include "src/core/view_codec.h"

#include <array>

#include "src/json/json_reader.h"
#include "src/json/json_writer.h"

namespace vistrel {
namespace {

// Longer than any voice's name.
constexpr std::size_t kMaxVoiceName = 256;
// Ports under 1024 are the system's; a number outside the rest is no port.
constexpr int kFirstUserPort = 1024;
constexpr int kLastPort = 65535;
constexpr std::array<ZoomStep, 3> kZoomSteps = {ZoomStep::kQuarter, ZoomStep::kHalf, ZoomStep::kWhole};

// Compares doubles exactly, which works because 0.25, 0.5 and 1 have exact binary forms; a near
// value such as 0.3 gives nothing rather than the closest step.
std::optional<ZoomStep> zoomStepOf(double value) {
  for (ZoomStep step : kZoomSteps)
    if (zoomStepValue(step) == value) return step;
  return std::nullopt;
}

// A whole number within [low, high].
std::optional<int> wholeWithin(double value, int low, int high) {
  // The range test must come before the cast, since converting a double that does not fit an int
  // is undefined. Written as a negation, it also turns away NaN. A fraction fails the second test:
  // 2.5 becomes 2, and 2 is not 2.5.
  if (!(value >= low && value <= high) || value != static_cast<double>(static_cast<int>(value))) return std::nullopt;
  return static_cast<int>(value);
}

std::optional<int> parseWholeWithin(std::string_view text, int low, int high) {
  bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  // At most three digits are taken after the sign, so the sum below cannot pass 999 or overflow. A
  // lone "-", a "+", spaces and a decimal point are refused; leading zeros count as digits, so
  // "007" is 7 but "0007" is nothing.
  if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  int value = 0;
  for (char digit : text) value = value * 10 + (digit - '0');
  // The sign goes back on before the range test: "-3" is read as 3 and tested as -3.
  return wholeWithin(negative ? -value : value, low, high);
}

}  // namespace

std::optional<int> parseVoiceRate(std::string_view text) {
  return parseWholeWithin(text, VoiceSettings::kMinRate, VoiceSettings::kMaxRate);
}

// Choice can be built from an unknown text too, so known() has to be asked before its value is
// used.
std::optional<int> parseVoiceVolume(std::string_view text) {
  return parseWholeWithin(text, 0, VoiceSettings::kMaxVolume);
}

bool usableVoiceName(std::string_view name) {
  // The length 3 is given because the literal begins with a null character; without it the set
  // would end there and be empty. The size limit counts bytes, not characters. An empty name
  // passes and stands for the default voice.
  return name.size() <= kMaxVoiceName && name.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos;
}

std::optional<ZoomStep> parseZoomStep(std::string_view text) {
  struct Name {
    std::string_view text;
    ZoomStep step;
  };
  // Texts are matched letter for letter, not as numbers, so "1.00" or ".5" gives nothing although
  // its value is a valid step.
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

namespace {

// view.json's kinds of value (src/core/settings_fields.h): a value a kind
// cannot use is the default, except where it says otherwise.

struct Switch {
  static bool read(bool& member, const JsonValue& value, bool byDefault) {
    // There is no conversion from other JSON types: 1 or "true" in quotes gives the default. The
    // true returned says that the file stays usable, not that the value was good.
    member = value.isBool() ? value.boolean : byDefault;
    return true;
  }
  static void write(JsonWriter& writer, bool on) { writer.boolean(on); }
  static std::optional<bool> parse(std::string_view text) { return switchOn(text); }
};

struct Step {
  static bool read(ZoomStep& member, const JsonValue& value, ZoomStep byDefault) {
    // Falls back to the default twice over: for a value that is no number, and for a number that
    // is no step.
    member = value.kind == JsonValue::Kind::kNumber ? zoomStepOf(value.number).value_or(byDefault) : byDefault;
    return true;
  }
  static void write(JsonWriter& writer, ZoomStep step) { writer.number(zoomStepValue(step)); }
  static std::optional<ZoomStep> parse(std::string_view text) { return parseZoomStep(text); }
};

struct WheelKeys {
  static bool read(WheelZoomKeys& member, const JsonValue& value, WheelZoomKeys byDefault) {
    member = value.isString() ? parseWheelZoom(value.string).value_or(byDefault) : byDefault;
    return true;
  }
  static void write(JsonWriter& writer, WheelZoomKeys keys) { writer.string(Choice<WheelZoomKeys>(keys).text()); }
  static std::optional<WheelZoomKeys> parse(std::string_view text) { return parseWheelZoom(text); }
};

// A whole number within [low, high]; a value that is no number leaves the
// member as it was.
template <int low, int high>
struct Whole {
  static bool read(int& member, const JsonValue& value, int byDefault) {
    // Two different fallbacks: a number out of range or with a fraction sets the default, while a
    // string or null does not touch the member.
    if (value.kind == JsonValue::Kind::kNumber) member = wholeWithin(value.number, low, high).value_or(byDefault);
    return true;
  }
  static void write(JsonWriter& writer, int number) { writer.number(number); }
  static std::optional<int> parse(std::string_view text) { return parseWholeWithin(text, low, high); }
};

// Anything but a user's port leaves the member as it was.
struct Port {
  static bool read(int& member, const JsonValue& value, int) {
    if (value.kind != JsonValue::Kind::kNumber) return true;
    // The initial port 0, meaning none yet, is written to the file but lies below the range here.
    // Reading it back leaves the member alone, which is 0 again in a fresh ViewSettings.
    if (std::optional<int> port = wholeWithin(value.number, kFirstUserPort, kLastPort)) member = *port;
    return true;
  }
  // Port has no parse, unlike the other kinds: its row names no setting, so no text is turned into
  // a port here.
  static void write(JsonWriter& writer, int port) { writer.number(port); }
};

// Anything but a usable name leaves the member as it was.
struct VoiceName {
  static bool read(std::string& member, const JsonValue& value, const std::string&) {
    // The same test guards the file and the text form, so a name with a line break is refused on
    // either way in.
    if (value.isString() && usableVoiceName(value.string)) member = value.string;
    return true;
  }
  static void write(JsonWriter& writer, const std::string& name) { writer.string(name); }
  static std::optional<std::string> parse(std::string_view text) {
    return usableVoiceName(text) ? std::optional<std::string>(text) : std::nullopt;
  }
};

using Voice = VoiceSettings;

// In the file's order; GET /api/view shows the rows the API sets.
constexpr std::array<FieldRow<ViewSettings>, 10> kViewFields = {
    fieldRow<Switch, &ViewSettings::followCaret>("followCaret", Setting::kFollowCaret, "followCaret"),
    fieldRow<Switch, &ViewSettings::keepPointerInView>("keepPointerInView", Setting::kKeepPointerInView,
                                                       "keepPointerInView"),
    fieldRow<Step, &ViewSettings::zoomStep>("zoomStep", Setting::kZoomStep, "zoomStep"),
    fieldRow<WheelKeys, &ViewSettings::wheelZoom>("wheelZoom", Setting::kWheelZoom, "wheelZoom"),
    fieldRow<Switch, &ViewSettings::smoothZoom>("smoothZoom", Setting::kSmoothZoom, "smoothZoom"),
    fieldRow<Switch, &ViewSettings::welcome>("welcome", Setting::kWelcome, "welcome"),
    fieldRow<Whole<Voice::kMinRate, Voice::kMaxRate>, &ViewSettings::voice, &Voice::rate>(
        "voiceRate", Setting::kVoiceRate, "voiceRate"),
    fieldRow<Whole<0, Voice::kMaxVolume>, &ViewSettings::voice, &Voice::volume>("voiceVolume", Setting::kVoiceVolume,
                                                                                "voiceVolume"),
    fieldRow<VoiceName, &ViewSettings::voice, &Voice::name>("voiceName", Setting::kVoiceName, "voiceName"),
    fieldRow<Port, &ViewSettings::controlPort>("controlPort"),
};

}  // namespace

// The span points at a constant table that lives as long as the program, so callers may keep it.
std::span<const FieldRow<ViewSettings>> viewFields() { return kViewFields; }

std::optional<ViewSettings> decodeViewSettings(std::string_view text) {
  std::optional<JsonValue> document = parseWholeJson(text);
  // Text that is not JSON, or is an array or a bare value, gives nothing; an empty object {} is
  // valid and gives the defaults.
  if (!document || !document->isObject()) return std::nullopt;
  ViewSettings settings;
  readFields(viewFields(), *document, settings);  // no value of view.json makes the file unusable
  return settings;
}

std::string encodeViewSettings(const ViewSettings& settings) {
  JsonWriter writer(JsonWriter::Style::kCompact);
  writer.beginObject();
  // Writes each row, controlPort included, in table order, so moving a row changes the order in
  // the file.
  for (const FieldRow<ViewSettings>& row : kViewFields) writeField(writer, row, settings);
  writer.endObject();
  return writer.release();
}

void writeViewSettingsMembers(JsonWriter& writer, const ViewSettings& settings) {
  for (const FieldRow<ViewSettings>& row : kViewFields) {
    // Skips controlPort, the one row without a setting. The braces are the caller's: the object
    // must be open before this call and is still open after it.
    if (row.setting) writeField(writer, row, settings);
  }
}

}  // namespace vistrel
