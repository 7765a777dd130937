/*
 * Checks the arithmetic that turns a window, a monitor, a zoom, a fit mode and a cursor into a
 * magnifier factor and offset, and then checks that a view tick pushes that result. The table and
 * the size-limit test call computeTransform() directly. The tick tests plant a live stage in the
 * app, run one tick by hand and look at the calls the simulated desktop recorded.
 */
#include "src/core/transform.h"

#include <gtest/gtest.h>

#include "tests/app_fixture.h"

namespace vistrel {
namespace {

// One row of the table. The expected value holds the factor, then the x and y offsets in desktop
// pixels.
struct TransformCase {
  const char* name;
  rect monitor;
  rect window;
  double zoom;
  const char* fitMode;
  point cursor;
  MagTransform expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failures instead
// of the raw bytes of the struct.
void PrintTo(const TransformCase& c, std::ostream* out) { *out << c.name; }

class TransformTable : public ::testing::TestWithParam<TransformCase> {};

TEST_P(TransformTable, ComputesTheView) {
  const TransformCase& c = GetParam();
  // The window comes before the monitor here, the reverse of their order in TransformCase. Both
  // are rects, so swapping them would still compile.
  std::optional<MagTransform> view = computeTransform(c.window, c.monitor, c.zoom, c.fitMode, c.cursor);
  // Stops the test on an empty result, because dereferencing an empty optional on the next line
  // would be undefined.
  ASSERT_TRUE(view.has_value());
  EXPECT_EQ(*view, c.expected);
}

constexpr rect kMonitor{0, 0, 960, 540};
// On kMonitor the width allows 960/500 = 1.92 and the height 540/400 = 1.35, and fitScreen takes
// the smaller. At 1.35 the view is about 711 by 400, so with the cursor halfway across, x is 50 +
// (500 - 711.1) / 2 = -55.6, rounded to -56, and y is 25.
constexpr rect kWindow{50, 25, 550, 425};  // 500 x 400

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, TransformTable,
    ::testing::Values(
        // The worked example: cursor in the middle of the monitor.
        TransformCase{"FitScreen", kMonitor, kWindow, 1, "fitScreen", {480, 270}, {1.35f, -56, 25}},
        TransformCase{"FitWidth", kMonitor, kWindow, 1, "fitHorizontalWidth", {480, 270}, {1.92f, 50, 84}},
        TransformCase{"FitScreenZoom2", kMonitor, kWindow, 2, "fitScreen", {480, 270}, {2.7f, 122, 125}},
        TransformCase{"CursorAtOrigin", kMonitor, kWindow, 2, "fitScreen", {0, 0}, {2.7f, 50, 25}},
        // Any other mode fits the whole window.
        TransformCase{"UnknownModeFitsScreen", kMonitor, kWindow, 1, "zoomy", {480, 270}, {1.35f, -56, 25}},
        TransformCase{"WindowSizeOfMonitor", kMonitor, kMonitor, 1, "fitScreen", {300, 200}, {1.0f, 0, 0}},
        // 800 wide on a 640 wide monitor: never shrunk, pans to the right edge.
        TransformCase{"WiderThanMonitor", {0, 0, 640, 480}, {-100, 0, 700, 480}, 1, "fitScreen", {639, 0},
                      {1.0f, 60, 0}},
        TransformCase{"ClampedAt12", kMonitor, {0, 0, 320, 180}, 4.5, "fitScreen", {0, 0}, {12.0f, 0, 0}},
        // Cursor outside the monitor: clamped to the window's far edge.
        TransformCase{"CursorBeyondMonitor", kMonitor, kWindow, 2, "fitScreen", {5000, 5000}, {2.7f, 194, 225}},
        // Halves round away from zero.
        TransformCase{"HalfRoundsUp", {0, 0, 1000, 540}, {0, 0, 1001, 540}, 1, "fitScreen", {500, 0}, {1.0f, 1, 0}},
        TransformCase{"NegativeHalfRoundsDown", {0, 0, 1000, 540}, {-1, 0, 1000, 540}, 1, "fitScreen", {500, 0},
                      {1.0f, -1, 0}},
        // Monitors beside the primary one: the offsets are relative to the
        // primary monitor's corner, so the window still fills its own monitor.
        TransformCase{"MonitorRightOfPrimary", {1920, 0, 2880, 540}, {1970, 25, 2470, 425}, 1, "fitScreen",
                      {2400, 270}, {1.35f, 442, 25}},
        TransformCase{"MonitorLeftOfPrimary", {-960, 0, 0, 540}, {-910, 25, -410, 425}, 1, "fitScreen", {-480, 270},
                      {1.35f, -304, 25}},
        TransformCase{"MonitorAbovePrimary", {0, -540, 960, 0}, {50, -515, 550, -115}, 1, "fitScreen", {480, -270},
                      {1.35f, -56, -115}}),
    [](const ::testing::TestParamInfo<TransformCase>& info) { return info.param.name; });
// clang-format on

TEST(TransformSides, UnderTenPixelsPushesNothing) {
  // Each of these four calls brings one side of the window or the monitor down to 9 pixels, and
  // any one of them is enough for an empty result. The last call shows that 10 is accepted.
  EXPECT_FALSE(computeTransform({0, 0, 9, 100}, kMonitor, 1, "fitScreen", {}).has_value());
  EXPECT_FALSE(computeTransform({0, 0, 100, 9}, kMonitor, 1, "fitScreen", {}).has_value());
  EXPECT_FALSE(computeTransform(kWindow, {0, 0, 9, 540}, 1, "fitScreen", {}).has_value());
  EXPECT_FALSE(computeTransform(kWindow, {0, 0, 960, 9}, 1, "fitScreen", {}).has_value());
  EXPECT_TRUE(computeTransform({0, 0, 10, 10}, kMonitor, 1, "fitScreen", {}).has_value());
}

class TickTest : public SimTest {
 protected:
  // Sets the live stage directly instead of going through toggle(), so no window, configuration or
  // engine choice affects what the tick sees.
  void stage(bool active) {
    LiveStage live;
    live.magActive = active;
    live.targetRect = kWindow;
    live.monitorRect = kMonitor;
    live.fitMode = "fitScreen";
    app.stage().setLiveForTesting(live);
  }
};

TEST_F(TickTest, PushesTheViewForTheCursor) {
  magnifierReady();
  stage(true);
  sim.scene.setCursor({480, 270});
  app.view().tickForTesting();
  // The same inputs as the table's FitScreen row at zoom 1, so the same numbers. The single tick
  // must push exactly once.
  EXPECT_EQ(sim.scene.callsNamed("MagSetFullscreenTransform"),
            std::vector<SimCall>{SimCall::of("MagSetFullscreenTransform", 1.35f, -56, 25)});
}

TEST_F(TickTest, NoStageReadsNothingAndPushesNothing) {
  // The magnifier is ready, which leaves the inactive stage as the reason for doing nothing.
  magnifierReady();
  stage(false);
  app.view().tickForTesting();
  // The tick must give up before it reads the cursor, not merely skip the push afterwards.
  EXPECT_TRUE(sim.scene.callsNamed("GetCursorPos").empty());
  EXPECT_TRUE(sim.scene.callsNamed("MagSetFullscreenTransform").empty());
}

TEST_F(TickTest, NoMagnifierReadsNothingAndPushesNothing) {
  sim.magnifier.setMagnifierAvailable(false);
  magnifierReady();
  // The counterpart of the test above: the stage is active and the magnifier is what is missing.
  // Either condition alone must stop the tick before its cursor read.
  stage(true);
  app.view().tickForTesting();
  EXPECT_TRUE(sim.scene.callsNamed("GetCursorPos").empty());
  EXPECT_TRUE(sim.scene.callsNamed("MagSetFullscreenTransform").empty());
}

}  // namespace
}  // namespace vistrel
