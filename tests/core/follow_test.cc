// The pan rule that keeps the caret in the view, as a table, and the choice
// between mouse and caret.
#include "src/core/follow.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace vistrel {
namespace {

// One row of the pan table. A transform is the factor, then an offset across and down. The view's
// left edge on the desktop is the offset plus the monitor's left divided by the factor: {2, 100,
// 50} on a monitor at 0 shows x 100 to 600, while offset 0 on a monitor at -1000 shows x -500 to
// 0.
struct PanCase {
  const char* name;
  rect monitor;
  MagTransform view;
  rect caret;
  MagTransform expected;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const PanCase& c, std::ostream* out) { *out << c.name; }

class PanTable : public ::testing::TestWithParam<PanCase> {};

// A 1000 x 500 monitor at factor 2 shows 500 x 250 desktop pixels; the margin
// is 48 px across (an eighth of 500, capped) and 31.25 px down.
INSTANTIATE_TEST_SUITE_P(
    Cases, PanTable,
    ::testing::Values(
        PanCase{"InsideStays", {0, 0, 1000, 500}, {2, 100, 50}, {300, 100, 302, 120}, {2, 100, 50}},
        PanCase{"PastTheRightEdge", {0, 0, 1000, 500}, {2, 100, 50}, {580, 100, 582, 120}, {2, 130, 50}},
        PanCase{"InsideButInTheMargin", {0, 0, 1000, 500}, {2, 100, 50}, {560, 100, 562, 120}, {2, 110, 50}},
        PanCase{"PastTheBottomEdge", {0, 0, 1000, 500}, {2, 100, 50}, {300, 290, 302, 310}, {2, 100, 91}},
        PanCase{"LeftOfTheView", {0, 0, 1000, 500}, {2, 100, 50}, {110, 100, 112, 120}, {2, 62, 50}},
        PanCase{"WiderThanTheViewKeepsItsStart", {0, 0, 1000, 500}, {2, 100, 50}, {200, 100, 900, 120}, {2, 152, 50}},
        PanCase{"MonitorLeftOfPrimary", {-1000, 0, 0, 500}, {2, 0, 50}, {-20, 100, -18, 120}, {2, 30, 50}},
        PanCase{"MonitorAbovePrimary", {0, -500, 1000, 0}, {2, 100, -50}, {300, -40, 302, -20}, {2, 100, 11}}),
    [](const auto& info) { return std::string(info.param.name); });

// The caret must end inside the margins, by the shortest move. In PastTheRightEdge the limit is
// 600 - 48 = 552 and the caret ends at 582, so the offset grows by 30 to 130. In LeftOfTheView it
// becomes 110 - 48 = 62. Downwards the limit is 300 - 31.25 = 268.75, and a caret ending at 310
// gives 91.25, kept as the whole number 91. A caret area too wide for the view is placed by its
// left edge: 200 - 48 = 152.
TEST_P(PanTable, MovesTheViewTheLeast) {
  const PanCase& c = GetParam();
  EXPECT_EQ(panToShow(c.view, c.caret, c.monitor), c.expected);
}

// The calls are steps on one follower, which remembers the last cursor and caret, so their order
// is part of the test.
TEST(FocusFollower, WhicheverMovedLastLeads) {
  const rect monitor{0, 0, 1000, 500};
  const MagTransform mouse{2, 100, 50};
  FocusFollower follower;
  point cursor{400, 200};
  EXPECT_EQ(follower.choose(mouse, cursor, rect{300, 100, 302, 120}, monitor, true), mouse) << "a new stage";
  EXPECT_EQ(follower.choose(mouse, cursor, rect{300, 100, 302, 120}, monitor, true), mouse) << "nothing moved";
  MagTransform typed = follower.choose(mouse, cursor, rect{580, 100, 582, 120}, monitor, true);
  EXPECT_EQ(typed, (MagTransform{2, 130, 50})) << "typing past the edge pans";
  EXPECT_EQ(follower.choose(mouse, cursor, rect{580, 100, 582, 120}, monitor, true), typed) << "and stays";
  // The view at 130 has its right limit at 130 + 500 - 48 = 582; the caret now ends at 592, so the
  // offset grows by 10 to 140.
  EXPECT_EQ(follower.choose(mouse, cursor, rect{590, 100, 592, 120}, monitor, true), (MagTransform{2, 140, 50}))
      << "from where it is";
  MagTransform moved{2, 120, 60};
  // One pixel of cursor movement, with the caret still, is enough to hand the lead back.
  EXPECT_EQ(follower.choose(moved, point{401, 200}, rect{590, 100, 592, 120}, monitor, true), moved)
      << "the mouse moved: the mouse leads again";
  // The caret has moved here, which would otherwise let it lead; with the last argument false the
  // mouse's view is returned.
  EXPECT_EQ(follower.choose(moved, point{401, 200}, rect{300, 100, 302, 120}, monitor, false), moved) << "switched off";
}

}  // namespace
}  // namespace vistrel
