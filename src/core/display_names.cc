#include "src/core/display_names.h"

#include <array>
#include <cmath>

#include "src/json/exact_decimal.h"

namespace vistrel {
namespace {

constexpr std::array<std::string_view, 5> kFilterNames = {"normal colours", "smart invert", "yellow on black",
                                                          "amber night", "greyscale"};
constexpr std::array<std::string_view, 2> kEngineNames = {"always magnify", "resize when possible"};

template <typename Known, std::size_t N>
std::string displayName(const Choice<Known>& choice, const std::array<std::string_view, N>& names) {
  if (!choice.known()) return std::string(choice.text());
  return std::string(names[static_cast<std::size_t>(choice.value())]);
}

}  // namespace

std::string filterDisplayName(const FilterChoice& filter) { return displayName(filter, kFilterNames); }

std::string engineDisplayName(const EngineChoice& engine) { return displayName(engine, kEngineNames); }

std::string zoomNumber(double zoom) {
  bool tenths = std::abs(zoom * 10 - std::round(zoom * 10)) < 1e-9;
  return (zoom < 0 ? "-" : "") + fixedDigits(zoom, tenths ? 1 : 2);
}

std::string capitalized(std::string_view name) {
  std::string text(name);
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

}  // namespace vistrel
