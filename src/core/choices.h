// The choices the settings name, as values inside the program and as text
// only where a file or a request is read or written. The settings file's
// own choices (engine, fit mode, filter) keep a name the program does not
// know as it came: it is written back and shown unchanged, and it behaves
// as no known choice does (an unknown engine stages natively where it can,
// an unknown fit mode fits the whole screen, an unknown filter shows no
// colours, counts as a filter and cycles to "normal"). Pure.
#pragma once

#include <array>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace vistrel {

enum class Engine { kOpticalStage, kSmartHybrid, kUnknown };
enum class FitMode { kFitScreen, kFitHorizontalWidth, kUnknown };
enum class Filter { kNormal, kSmartInvert, kYellowOnBlack, kAmberNight, kGrayscale, kUnknown };
// Which keys turn the wheel into zoom; view.json takes no other.
enum class WheelZoomKeys { kCtrlAlt, kOff, kUnknown };

// The names of each enum's known values, in enumeration order.
template <typename Known>
struct ChoiceNames;
template <>
struct ChoiceNames<Engine> {
  static constexpr std::array<std::string_view, 2> names = {"opticalStage", "smartHybrid"};
};
template <>
struct ChoiceNames<FitMode> {
  static constexpr std::array<std::string_view, 2> names = {"fitScreen", "fitHorizontalWidth"};
};
template <>
struct ChoiceNames<Filter> {
  static constexpr std::array<std::string_view, 5> names = {"normal", "smartInvert", "yellowOnBlack", "amberNight",
                                                            "grayscale"};
};
template <>
struct ChoiceNames<WheelZoomKeys> {
  static constexpr std::array<std::string_view, 2> names = {"ctrlAlt", "off"};
};

// A known value, or the text of an unknown one. Made from text where text
// is read (a name compared byte for byte, as stored), from a value inside.
template <typename Known>
class Choice {
 public:
  using Names = ChoiceNames<Known>;

  constexpr Choice(Known value) : value_(value) {}  // NOLINT(google-explicit-constructor): a known value is a choice
  Choice(std::string_view text) : value_(decode(text)) {  // NOLINT(google-explicit-constructor): text at the edge
    if (value_ == Known::kUnknown) unknown_ = std::string(text);
  }
  Choice(const char* text) : Choice(std::string_view(text)) {}         // NOLINT(google-explicit-constructor)
  Choice(const std::string& text) : Choice(std::string_view(text)) {}  // NOLINT(google-explicit-constructor)

  Known value() const { return value_; }
  bool known() const { return value_ != Known::kUnknown; }
  // Its name, or the unknown text as it came.
  std::string_view text() const {
    return known() ? Names::names[static_cast<std::size_t>(value_)] : std::string_view(unknown_);
  }

  friend bool operator==(const Choice&, const Choice&) = default;
  friend bool operator==(const Choice& choice, Known value) { return choice.value_ == value; }
  friend std::ostream& operator<<(std::ostream& out, const Choice& choice) { return out << choice.text(); }

 private:
  static Known decode(std::string_view text) {
    for (std::size_t i = 0; i < Names::names.size(); ++i) {
      if (Names::names[i] == text) return static_cast<Known>(i);
    }
    return Known::kUnknown;
  }

  Known value_;
  std::string unknown_;  // only for Known::kUnknown
};

using EngineChoice = Choice<Engine>;
using FitChoice = Choice<FitMode>;
using FilterChoice = Choice<Filter>;

// What one zoom command adds.
enum class ZoomStep { kQuarter, kHalf, kWhole };
constexpr double zoomStepValue(ZoomStep step) {
  return step == ZoomStep::kQuarter ? 0.25 : step == ZoomStep::kHalf ? 0.5 : 1.0;
}

}  // namespace vistrel
