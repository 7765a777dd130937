// The native stage's arithmetic: the visible frame on the work area's
// edges, and a saved rectangle brought back onto a monitor.
#include "src/core/native_fit.h"

#include <gtest/gtest.h>

#include <vector>

namespace vistrel {
namespace {

// Gives the visible frame of a window from its full rectangle. The border is four widths in the
// fields of a rect, not a position: {100, 100, 700, 400} with {7, 0, 7, 7} becomes {107, 100, 693,
// 393}.
rect inset(const rect& r, const rect& border) {
  return rect{r.Left + border.Left, r.Top + border.Top, r.Right - border.Right, r.Bottom - border.Bottom};
}

// The border is not passed in; it follows from the difference between the window and its visible
// frame. The result is the work area grown by that border: with 7 at the left, right and bottom, 0
// to 1920 becomes -7 to 1927 and the bottom 1040 becomes 1047. With widthOnly, top and bottom come
// from the window, so 100 and 400 stay. In the last check the frame's left, 90, lies outside the
// window's 100, and no negative border may come of it.
TEST(NativeStageRect, TheVisibleFrameLandsOnTheWorkAreasEdges) {
  struct Case {
    const char* name;
    rect window;
    rect border;  // invisible: left, top, right, bottom
    rect work;
    bool widthOnly;
    rect expected;
  };
  const rect work{0, 0, 1920, 1040};
  const rect window{100, 100, 700, 400};
  for (const Case& c : std::vector<Case>{
           {"no borders (Windows 7, Wine)", window, {0, 0, 0, 0}, work, false, {0, 0, 1920, 1040}},
           {"Windows 10 at 100 %", window, {7, 0, 7, 7}, work, false, {-7, 0, 1927, 1047}},
           {"at 150 %", window, {11, 0, 11, 11}, work, false, {-11, 0, 1931, 1051}},
           {"a top border too", window, {7, 3, 7, 7}, work, false, {-7, -3, 1927, 1047}},
           {"width only keeps top and height", window, {7, 0, 7, 7}, work, true, {-7, 100, 1927, 400}},
           {"a monitor left of the primary",
            rect{-1500, 50, -900, 350},
            {7, 0, 7, 7},
            rect{-1920, 0, 0, 1040},
            false,
            {-1927, 0, 7, 1047}},
           {"a monitor above the primary, width only",
            rect{200, -900, 800, -600},
            {7, 0, 7, 7},
            rect{0, -1080, 1920, -40},
            true,
            {-7, -900, 1927, -600}},
       }) {
    rect got = nativeStageRect(c.window, inset(c.window, c.border), c.work, c.widthOnly);
    EXPECT_EQ(got, c.expected) << c.name;
    // The visible frame of the window at its new rectangle is the work area
    // (across only, for width only).
    rect placed{got.Left, got.Top, got.Right, got.Bottom};
    // Checks the rule itself, apart from the numbers in the table: taking the border off {-7, 0,
    // 1927, 1047} must give {0, 0, 1920, 1040}.
    rect visible = inset(placed, c.border);
    EXPECT_EQ(visible.Left, c.work.Left) << c.name;
    EXPECT_EQ(visible.Right, c.work.Right) << c.name;
    // For width only the window keeps its own top and bottom, which need not touch the work area.
    if (!c.widthOnly) {
      EXPECT_EQ(visible.Top, c.work.Top) << c.name;
      EXPECT_EQ(visible.Bottom, c.work.Bottom) << c.name;
    }
  }
  // A frame the DWM reports outside the window is taken as no border.
  EXPECT_EQ(nativeStageRect(window, rect{90, 100, 700, 400}, work, false), (rect{0, 0, 1920, 1040}));
}

// The size is kept and each axis moves by itself, just far enough. A window 600 wide at 2100 goes
// to 1920 - 600 = 1320 while its top stays at 100; one at -900 goes to 0. Below the lowered
// resolution, a height of 300 puts the top at 680 - 300 = 380. A side longer than the work area is
// cut to its length.
TEST(MoveOntoWorkArea, AWindowOffEveryMonitorComesBackWhole) {
  struct Case {
    const char* name;
    rect saved;
    rect work;
    rect expected;
  };
  const rect work{0, 0, 1920, 1040};
  for (const Case& c : std::vector<Case>{
           {"right of the screen (a monitor unplugged)", {2100, 100, 2700, 400}, work, {1320, 100, 1920, 400}},
           {"left of it", {-900, 200, -300, 500}, work, {0, 200, 600, 500}},
           {"below a lowered resolution", {100, 1200, 700, 1500}, rect{0, 0, 1280, 680}, {100, 380, 700, 680}},
           {"larger than the work area is cut to it", {3000, -100, 5000, 2000}, work, {0, 0, 1920, 1040}},
           {"a work area left of the primary", {100, 100, 500, 400}, rect{-1280, 0, 0, 984}, {-400, 100, 0, 400}},
       }) {
    // Guards the table: a saved rectangle that already met the work area would not be a case of a
    // lost window.
    EXPECT_FALSE(meets(c.saved, c.work)) << c.name;
    rect moved = moveOntoWorkArea(c.saved, c.work);
    EXPECT_EQ(moved, c.expected) << c.name;
    EXPECT_TRUE(meets(moved, c.work)) << c.name;
  }
  // The overlap is x 1900 to 1920 and y 1000 to 1040, a patch of 20 by 40 pixels.
  EXPECT_TRUE(meets(rect{1900, 1000, 2500, 1300}, work)) << "one corner on screen is enough";
  // Right and bottom edges are exclusive: a work area that ends at 1920 shares no pixel with a
  // window that starts there.
  EXPECT_FALSE(meets(rect{1920, 0, 2500, 300}, work)) << "touching the edge is not";
}

}  // namespace
}  // namespace vistrel
