// The five colour filters, judged by what a person sees: each filter's
// matrix applied to colours, as the magnifier applies it to the screen.
#include "src/core/filters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace vistrel {
namespace {

// A colour on the screen, each channel from 0 (none) to 1 (full).
struct Colour {
  float red, green, blue;
};

std::ostream& operator<<(std::ostream& out, const Colour& c) {
  return out << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

constexpr Colour kWhite{1, 1, 1};
constexpr Colour kBlack{0, 0, 0};
constexpr Colour kRed{1, 0, 0};
constexpr Colour kGreen{0, 1, 0};
constexpr Colour kBlue{0, 0, 1};
constexpr Colour kCyan{0, 1, 1};
constexpr Colour kDarkBlue{0, 0, 0.5f};
constexpr Colour kLightGrey{0.8f, 0.8f, 0.8f};
constexpr Colour kPaleYellow{1, 1, 0.8f};  // a page's background
constexpr Colour kSlateBlue{0.2f, 0.4f, 0.6f};

// What the screen shows through a filter, opacity apart: the colour as the
// row (red, green, blue, alpha, 1) times the matrix, as in "Using a Color
// Matrix to Transform a Single Color" (GDI+), to which Microsoft's
// MAGCOLOREFFECT page refers; a screen shows each channel within 0 to 1.
struct Shown {
  Colour colour;
  float alpha;
};
Shown throughFilter(const magColorEffect& effect, const Colour& in) {
  const float row[5] = {in.red, in.green, in.blue, 1, 1};
  float out[5] = {};
  for (int column = 0; column < 5; ++column) {
    for (int r = 0; r < 5; ++r) out[column] += row[r] * effect.Transform[r][column];
  }
  auto shown = [](float channel) { return std::clamp(channel, 0.0f, 1.0f); };
  return {{shown(out[0]), shown(out[1]), shown(out[2])}, out[3]};
}

// Five levels in 255 either way: closer than an eye tells apart.
constexpr float kTolerance = 0.02f;

TEST(ColorMatrixFor, EachFilterShowsColoursAsItsNameSays) {
  struct Case {
    const char* filter;
    Colour in;
    Colour seen;
    const char* why;
  };
  const Case cases[] = {
      {"normal", kWhite, kWhite, "every colour as it is"},
      {"normal", kBlack, kBlack, "every colour as it is"},
      {"normal", kSlateBlue, kSlateBlue, "every colour as it is"},

      {"smartInvert", kWhite, kBlack, "a white page turns black"},
      {"smartInvert", kBlack, kWhite, "black text turns white"},
      {"smartInvert", kRed, kCyan, "each colour turns to its opposite"},
      {"smartInvert", kSlateBlue, {0.8f, 0.6f, 0.4f}, "each channel turned over"},

      // Yellow where it was dark, as bright as it was dark; black where it
      // was light.
      {"yellowOnBlack", kBlack, {1, 0.94f, 0}, "black text turns yellow"},
      {"yellowOnBlack", kDarkBlue, {0.945f, 0.885f, 0}, "dark blue text turns bright yellow"},
      {"yellowOnBlack", kWhite, kBlack, "a white page turns black"},
      {"yellowOnBlack", kPaleYellow, {0.022f, 0, 0}, "a pale page turns black"},
      {"yellowOnBlack", kLightGrey, {0.2f, 0.14f, 0}, "light grey turns near black"},

      // The same turn, to a warm amber with no blue light at night.
      {"amberNight", kBlack, {1, 0.62f, 0}, "black text turns amber"},
      {"amberNight", kDarkBlue, {0.945f, 0.585f, 0}, "dark blue text turns bright amber"},
      {"amberNight", kWhite, {0, 0.01f, 0}, "a white page turns black"},
      {"amberNight", kLightGrey, {0.2f, 0.132f, 0}, "light grey turns near black"},

      // Grey as light as the colour was: equal channels, its luminance kept.
      {"grayscale", kWhite, kWhite, "white stays white"},
      {"grayscale", kBlack, kBlack, "black stays black"},
      {"grayscale", kRed, {0.3f, 0.3f, 0.3f}, "red turns a dark grey"},
      {"grayscale", kGreen, {0.59f, 0.59f, 0.59f}, "green turns a middle grey, the lightest of the three"},
      {"grayscale", kBlue, {0.11f, 0.11f, 0.11f}, "blue turns the darkest grey"},
      {"grayscale", kSlateBlue, {0.362f, 0.362f, 0.362f}, "a colour turns the grey of its luminance"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.filter << " on " << c.in << ": " << c.why);
    Shown shown = throughFilter(colorMatrixFor(c.filter), c.in);
    EXPECT_NEAR(shown.colour.red, c.seen.red, kTolerance) << shown.colour;
    EXPECT_NEAR(shown.colour.green, c.seen.green, kTolerance) << shown.colour;
    EXPECT_NEAR(shown.colour.blue, c.seen.blue, kTolerance) << shown.colour;
    EXPECT_EQ(shown.alpha, 1.0f) << "the screen stays opaque";
  }
}

TEST(ColorMatrixFor, AnUnknownNameLeavesColoursAlone) {
  for (const char* unknown : {"", "Grayscale", "sepia"}) {
    EXPECT_EQ(colorMatrixFor(unknown), colorMatrixFor("normal")) << unknown;
  }
}

}  // namespace
}  // namespace vistrel
