#include "src/core/transform.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

namespace vistrel {
namespace {

struct TransformCase {
  const char* name;
  rect monitor;
  rect window;
  double zoom;
  FitMode fitMode;
  point cursor;
  MagTransform expected;
};

void PrintTo(const TransformCase& c, std::ostream* out) { *out << c.name; }

class TransformTable : public ::testing::TestWithParam<TransformCase> {};

TEST_P(TransformTable, ComputesTheView) {
  const TransformCase& c = GetParam();
  std::optional<MagTransform> view = computeTransform(c.window, c.monitor, c.zoom, c.fitMode, c.cursor);
  ASSERT_TRUE(view.has_value());
  EXPECT_EQ(*view, c.expected);
}

constexpr rect kMonitor{0, 0, 960, 540};
constexpr rect kWindow{50, 25, 550, 425};  // 500 x 400

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, TransformTable,
    ::testing::Values(
        // The worked example: cursor in the middle of the monitor.
        // Its first row centres a view wider than the window at x = -56, which
        // would show 56 pixels beyond the desktop: kept on the monitor, 0.
        TransformCase{"FitScreen", kMonitor, kWindow, 1, FitMode::kFitScreen, {480, 270}, {1.35f, 0, 25}},
        TransformCase{"FitWidth", kMonitor, kWindow, 1, FitMode::kFitHorizontalWidth, {480, 270}, {1.92f, 50, 84}},
        TransformCase{"FitScreenZoom2", kMonitor, kWindow, 2, FitMode::kFitScreen, {480, 270}, {2.7f, 122, 125}},
        TransformCase{"CursorAtOrigin", kMonitor, kWindow, 2, FitMode::kFitScreen, {0, 0}, {2.7f, 50, 25}},
        // Any other mode fits the whole window.
        TransformCase{"UnknownModeFitsScreen", kMonitor, kWindow, 1, FitMode::kUnknown, {480, 270}, {1.35f, 0, 25}},
        TransformCase{"WindowSizeOfMonitor", kMonitor, kMonitor, 1, FitMode::kFitScreen, {300, 200}, {1.0f, 0, 0}},
        // 800 wide on a 640 wide monitor: never shrunk; at factor 1 the view is
        // the monitor, which it never leaves.
        TransformCase{"WiderThanMonitor", {0, 0, 640, 480}, {-100, 0, 700, 480}, 1, FitMode::kFitScreen, {639, 0},
                      {1.0f, 0, 0}},
        TransformCase{"ClampedAt12", kMonitor, {0, 0, 320, 180}, 4.5, FitMode::kFitScreen, {0, 0}, {12.0f, 0, 0}},
        // Cursor outside the monitor: clamped to the window's far edge.
        TransformCase{"CursorBeyondMonitor", kMonitor, kWindow, 2, FitMode::kFitScreen, {5000, 5000}, {2.7f, 194, 225}},
        // Halves round away from zero: a 250-pixel view panned to 125.5.
        TransformCase{"HalfRoundsUp", {0, 0, 1000, 1000}, {100, 100, 600, 600}, 2, FitMode::kFitScreen, {502, 0},
                      {4.0f, 226, 100}},
        TransformCase{"NegativeHalfRoundsDown", {-1000, 0, 0, 1000}, {-900, 100, -400, 600}, 2, FitMode::kFitScreen,
                      {-498, 0}, {4.0f, -525, 100}},
        // Monitors beside the primary one: the offsets are relative to the
        // primary monitor's corner, so the window still fills its own monitor.
        TransformCase{"MonitorRightOfPrimary", {1920, 0, 2880, 540}, {1970, 25, 2470, 425}, 1, FitMode::kFitScreen,
                      {2400, 270}, {1.35f, 498, 25}},
        TransformCase{"MonitorLeftOfPrimary", {-960, 0, 0, 540}, {-910, 25, -410, 425}, 1, FitMode::kFitScreen, {-480, 270},
                      {1.35f, -249, 25}},
        TransformCase{"MonitorAbovePrimary", {0, -540, 960, 0}, {50, -515, 550, -115}, 1, FitMode::kFitScreen, {480, -270},
                      {1.35f, 0, -115}}),
    [](const ::testing::TestParamInfo<TransformCase>& info) { return info.param.name; });
// clang-format on

// The view's desktop rectangle for a transform on its monitor.
struct Shown {
  double left, top, right, bottom;
};
Shown shown(const MagTransform& view, const rect& monitor) {
  double left = view.x + monitor.Left / view.factor, top = view.y + monitor.Top / view.factor;
  return {left, top, left + (monitor.Right - monitor.Left) / view.factor,
          top + (monitor.Bottom - monitor.Top) / view.factor};
}

TEST(PointerInSight, TheWorkedExampleShowsItsPointer) {
  // Zoom 2 shows 122..477.7 across: the pointer at 480 is outside. The view
  // moves the least that keeps it 44.4 pixels (an eighth) inside; down the
  // page nothing needed to move.
  EXPECT_EQ(computeTransform(kWindow, kMonitor, 2, FitMode::kFitScreen, {480, 270}, true),
            (MagTransform{2.7f, 169, 125}));
  // Where the plain fit already shows it well inside, the view is the plain fit's.
  EXPECT_EQ(computeTransform(kWindow, kMonitor, 2, FitMode::kFitScreen, {300, 225}, true),
            computeTransform(kWindow, kMonitor, 2, FitMode::kFitScreen, {300, 225}, false));
  // The pointer off the window: the plain rule.
  EXPECT_EQ(computeTransform(kWindow, kMonitor, 2, FitMode::kFitScreen, {900, 500}, true),
            computeTransform(kWindow, kMonitor, 2, FitMode::kFitScreen, {900, 500}, false));
}

TEST(PointerInSight, EveryPlaceOverTheWindowIsShownAndNothingBeyondTheMonitor) {
  struct Case {
    const char* name;
    rect monitor;
    rect window;
    double zoom;
  };
  for (const Case& c : std::vector<Case>{
           {"middle", {0, 0, 1920, 1080}, {710, 340, 1210, 740}, 2},
           {"top left", {0, 0, 1920, 1080}, {0, 0, 500, 400}, 2},
           {"bottom right", {0, 0, 1920, 1080}, {1420, 680, 1920, 1080}, 3},
           {"top right, wide", {0, 0, 1920, 1080}, {1000, 0, 1920, 200}, 1.5},
           {"bottom left, narrow", {0, 0, 1920, 1080}, {0, 700, 200, 1080}, 4},
           {"taskbar-sized", {0, 0, 1920, 1080}, {0, 1040, 1920, 1080}, 1},
           {"left of the primary", {-1280, 0, 0, 1024}, {-1280, 600, -700, 1024}, 2.5},
           {"above the primary", {0, -900, 1440, 0}, {900, -300, 1440, 0}, 2},
       }) {
    for (int i = 0; i <= 20; ++i) {
      for (int j = 0; j <= 20; ++j) {
        point pointer{c.window.Left + (c.window.Right - 1 - c.window.Left) * i / 20,
                      c.window.Top + (c.window.Bottom - 1 - c.window.Top) * j / 20};
        for (bool keep : {false, true}) {
          std::optional<MagTransform> view =
              computeTransform(c.window, c.monitor, c.zoom, FitMode::kFitScreen, pointer, keep);
          ASSERT_TRUE(view);
          Shown area = shown(*view, c.monitor);
          EXPECT_GE(area.left, c.monitor.Left - 1) << c.name;
          EXPECT_LE(area.right, c.monitor.Right + 1) << c.name;
          EXPECT_GE(area.top, c.monitor.Top - 1) << c.name;
          EXPECT_LE(area.bottom, c.monitor.Bottom + 1) << c.name;
          if (!keep) continue;
          EXPECT_TRUE(pointer.X >= area.left - 1 && pointer.X <= area.right + 1 && pointer.Y >= area.top - 1 &&
                      pointer.Y <= area.bottom + 1)
              << c.name << ": pointer " << pointer.X << ", " << pointer.Y << " outside " << area.left << ".."
              << area.right << " x " << area.top << ".." << area.bottom;
        }
      }
    }
  }
}

TEST(TransformSides, UnderTenPixelsPushesNothing) {
  EXPECT_FALSE(computeTransform({0, 0, 9, 100}, kMonitor, 1, FitMode::kFitScreen, {}).has_value());
  EXPECT_FALSE(computeTransform({0, 0, 100, 9}, kMonitor, 1, FitMode::kFitScreen, {}).has_value());
  EXPECT_FALSE(computeTransform(kWindow, {0, 0, 9, 540}, 1, FitMode::kFitScreen, {}).has_value());
  EXPECT_FALSE(computeTransform(kWindow, {0, 0, 960, 9}, 1, FitMode::kFitScreen, {}).has_value());
  EXPECT_TRUE(computeTransform({0, 0, 10, 10}, kMonitor, 1, FitMode::kFitScreen, {}).has_value());
}

}  // namespace
}  // namespace vistrel
