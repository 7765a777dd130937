// The staged window as the view follows it: where it is, when it is lost,
// and that its stage hears of the loss once.
#include "src/app/view/window_follower.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "src/base/win_constants.h"
#include "src/os/sim/sim_os.h"

namespace vistrel {
namespace {

constexpr rect kLeft{0, 0, 960, 540};
constexpr rect kRight{960, 0, 1920, 540};
constexpr rect kOnRight{1000, 50, 1600, 350};

class WindowFollowerTest : public ::testing::Test {
 protected:
  WindowFollowerTest() {
    sim.scene.addMonitor(kLeft, kLeft);
    right = sim.scene.addMonitor(kRight, kRight);
    window = sim.scene.addWindow(kOnRight, WS_THICKFRAME);
    follower.setLostListener([this](std::uint64_t stage) { lost.push_back(stage); });
  }

  ViewInputs stage(std::uint64_t number, windowHandle staged) {
    ViewInputs inputs;
    inputs.opticalStage = true;
    inputs.stage = number;
    inputs.window = staged;
    inputs.target = rect{1, 2, 3, 4};
    inputs.monitor = rect{5, 6, 7, 8};
    return inputs;
  }
  // Where place() puts the stage; nothing when the window is lost.
  std::optional<std::pair<rect, rect>> place(const ViewInputs& inputs) {
    rect target, monitor;
    if (!follower.place(inputs, &target, &monitor)) return std::nullopt;
    return std::pair{target, monitor};
  }

  SimOs sim;
  monitorHandle right{};
  windowHandle window{};
  WindowFollower follower{sim.desktop};
  std::vector<std::uint64_t> lost;
};

TEST_F(WindowFollowerTest, AStageWithNoWindowShowsItsOwnRectangles) {
  ViewInputs inputs = stage(1, kNoWindow);
  EXPECT_EQ(place(inputs), (std::pair{inputs.target, inputs.monitor}));
  EXPECT_FALSE(follower.movedUnheard(inputs));
  EXPECT_TRUE(lost.empty());
}

TEST_F(WindowFollowerTest, AMoveIsSeenAtTheNextLookAndPlacedThen) {
  ViewInputs inputs = stage(1, window);
  EXPECT_EQ(place(inputs), (std::pair{kOnRight, kRight}));
  EXPECT_FALSE(follower.movedUnheard(inputs));
  sim.desktop.SetWindowPos(window, kNoWindow, 100, 50, 600, 300, 0);  // onto the left monitor
  EXPECT_TRUE(follower.movedUnheard(inputs));
  EXPECT_FALSE(follower.movedUnheard(stage(2, window))) << "a stage not yet placed";
  EXPECT_EQ(place(inputs), (std::pair{rect{100, 50, 700, 350}, kLeft}));
  EXPECT_FALSE(follower.movedUnheard(inputs));
}

// Each way of losing the window: the stage is told once, the window is not
// looked at again for it, and a new stage of the same window starts afresh.
TEST_F(WindowFollowerTest, ALostWindowIsToldOnceAStage) {
  const std::vector<std::pair<std::string, std::function<void()>>> losses = {
      {"minimised", [&] { sim.scene.setWindowStyle(window, WS_THICKFRAME | WS_MINIMIZE); }},
      {"its monitor unplugged",
       [&] {
         sim.scene.removeMonitor(right);
         follower.displaysChanged();
       }},
      {"closed", [&] { sim.scene.closeWindow(window); }},
  };
  std::uint64_t number = 0;
  for (const auto& [how, lose] : losses) {
    lost.clear();
    ViewInputs inputs = stage(++number, window);
    ASSERT_TRUE(place(inputs)) << how;
    lose();
    EXPECT_EQ(place(inputs), std::nullopt) << how;
    EXPECT_EQ(place(inputs), std::nullopt) << how;
    EXPECT_FALSE(follower.movedUnheard(inputs)) << how;
    EXPECT_EQ(lost, std::vector<std::uint64_t>{number}) << how;
    sim.scene.setWindowStyle(window, WS_THICKFRAME);
  }
}

// Between display changes the monitor is read only when the window moves:
// an unplugged monitor loses the window at the display change, and a new
// stage finds it the nearest monitor.
TEST_F(WindowFollowerTest, AnUnpluggedMonitorCountsFromTheDisplayChange) {
  ViewInputs inputs = stage(1, window);
  ASSERT_EQ(place(inputs), (std::pair{kOnRight, kRight}));
  sim.scene.removeMonitor(right);
  EXPECT_EQ(place(inputs), (std::pair{kOnRight, kRight})) << "no display change heard yet";
  follower.displaysChanged();
  EXPECT_EQ(place(inputs), std::nullopt);
  EXPECT_EQ(lost, std::vector<std::uint64_t>{1});
  EXPECT_EQ(place(stage(2, window)), (std::pair{kOnRight, kLeft}));
}

}  // namespace
}  // namespace vistrel
