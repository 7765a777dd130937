#include "src/core/tray_tip.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

constexpr std::size_t kRoom = kTrayTipLimit - 9;  // after "Vistrel: "

TEST(TrayTip, TheStageComesFirstAndTheWholeTipFits) {
  const std::string allThree =
      "Check this PC found that magnifying, speech and the keys cannot be used here: see the check on the control "
      "page.";
  struct Case {
    std::string stage;
    std::string problem;
    std::string tip;
  } cases[] = {
      {"Nothing on stage.", "", "Nothing on stage."},
      {"Nothing on stage.", "Check this PC found that speech cannot be used here: see the check on the control page.",
       "Nothing on stage. Check this PC found that speech cannot be used here: see the check on the control page."},
      {"Nothing on stage.", allThree,
       "Nothing on stage. Check this PC found that magnifying, speech and the keys cannot be used here: see the check "
       "on..."},
      {"Magnified to fill the screen's width, zoom 12 times, yellow on black filter.", allThree,
       "Magnified to fill the screen's width, zoom 12 times, yellow on black filter. Check this PC found that "
       "magnifying..."},
      {std::string(200, 'x'), allThree, std::string(kRoom - 3, 'x') + "..."},
  };
  for (const Case& c : cases) {
    std::string tip = trayTipText(c.stage, c.problem, kRoom);
    EXPECT_EQ(tip, c.tip);
    EXPECT_LE(tip.size(), kRoom) << tip;
  }
}

}  // namespace
}  // namespace vistrel
