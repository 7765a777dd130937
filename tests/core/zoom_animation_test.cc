#include "src/core/zoom_animation.h"

#include <gtest/gtest.h>

#include <vector>

namespace vistrel {
namespace {

using std::chrono::microseconds;

TEST(ZoomGlide, MovesOnlyTowardsTheTargetAndEndsExactlyOnIt) {
  struct Case {
    MagTransform from, to;
  };
  for (const Case& c : std::vector<Case>{
           {{1.6f, 0, 0}, {2.4f, 120, 95}},       // zoom in, the view pans
           {{4.0f, 300, 200}, {3.5f, 280, 190}},  // zoom out
           {{1.0f, 0, 0}, {1.6f, 40, -20}},       // a new stage from the unmagnified screen
       }) {
    MagTransform previous = glideFrame(c.from, c.to, microseconds(0));
    EXPECT_EQ(previous, c.from);
    // The frames the view's 18 ms ticks show, and a few in between.
    for (long us = 1000; us < 150000; us += 9000) {
      MagTransform frame = glideFrame(c.from, c.to, microseconds(us));
      auto between = [](double a, double b, double v) { return (v - a) * (b - v) >= 0; };
      EXPECT_TRUE(between(previous.factor, c.to.factor, frame.factor)) << us;
      EXPECT_TRUE(between(previous.x, c.to.x, frame.x)) << us;
      EXPECT_TRUE(between(previous.y, c.to.y, frame.y)) << us;
      previous = frame;
    }
    EXPECT_NE(glideFrame(c.from, c.to, microseconds(75000)), c.to);
    EXPECT_EQ(glideFrame(c.from, c.to, microseconds(150000)), c.to);
    EXPECT_EQ(glideFrame(c.from, c.to, microseconds(400000)), c.to);
  }
}

}  // namespace
}  // namespace vistrel
