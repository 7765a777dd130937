// Following the caret and the keyboard focus: the pan rule as a table, the
// choice between mouse and caret, and the whole path on the view thread.
#include "src/core/follow.h"

#include <gtest/gtest.h>

#include "src/app/caret_locator.h"
#include "src/app/view.h"
#include "src/core/view_codec.h"
#include "tests/app/stage_fixture.h"

namespace vistrel {
namespace {

struct PanCase {
  const char* name;
  rect monitor;
  MagTransform view;
  rect caret;
  MagTransform expected;
};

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

TEST_P(PanTable, MovesTheViewTheLeast) {
  const PanCase& c = GetParam();
  EXPECT_EQ(panToShow(c.view, c.caret, c.monitor), c.expected);
}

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
  EXPECT_EQ(follower.choose(mouse, cursor, rect{590, 100, 592, 120}, monitor, true), (MagTransform{2, 140, 50}))
      << "from where it is";
  MagTransform moved{2, 120, 60};
  EXPECT_EQ(follower.choose(moved, point{401, 200}, rect{590, 100, 592, 120}, monitor, true), moved)
      << "the mouse moved: the mouse leads again";
  EXPECT_EQ(follower.choose(moved, point{401, 200}, rect{300, 100, 302, 120}, monitor, false), moved) << "switched off";
}

class FollowOnTheViewThread : public StageTest {
 protected:
  FollowOnTheViewThread() {
    setZoom(2.0);  // the view (300 x 168 desktop pixels) is smaller than the window
    startView();
  }
  void stageAndSettle() {
    app.settings().updateView([](ViewSettings& v) { v.smoothZoom = false; });  // no glide to wait for
    app.stage().toggle("fitScreen");
    waitFor([&] { return sim.magnifier.magnifier().transformCalls >= 3; });
  }
  // Whether the last pushed view shows the screen rectangle with room to spare.
  bool viewShows(const rect& area) {
    SimMagnifier::View view = sim.magnifier.magnifier();
    double left = view.x, top = view.y, width = 960 / view.factor, height = 540 / view.factor;
    return area.Left >= left && area.Right <= left + width && area.Top >= top && area.Bottom <= top + height;
  }
};

TEST_F(FollowOnTheViewThread, TheViewFollowsTheSystemCaretThenTheMouse) {
  sim.desktop.setCaret(window, rect{120, 120, 122, 136});
  stageAndSettle();
  SimMagnifier::View atStart = sim.magnifier.magnifier();
  EXPECT_EQ(sim.desktop.winEventHooks(), 2) << "the caret and focus events, while following";
  for (int column : {200, 400, 600, 690}) {
    rect caret{column, 380, column + 2, 396};
    sim.desktop.setCaret(window, caret);
    waitFor([&] { return viewShows(caret); });
  }
  EXPECT_NE(sim.magnifier.magnifier().x, atStart.x);
  sim.scene.setCursor({150, 150});
  waitFor([&] { return viewShows(rect{150, 150, 151, 151}) && !viewShows(rect{690, 380, 692, 396}); });
  app.stage().restore();
  waitFor([&] { return sim.desktop.winEventHooks() == 0; });
}

// The caret is read when its events say it moved, and every few ticks in
// case one was missed: not on every tick.
TEST_F(FollowOnTheViewThread, TheCaretIsReadOnItsEventsNotEveryTick) {
  sim.desktop.setCaret(window, rect{120, 120, 122, 136});
  stageAndSettle();
  app.view().waitIdleForTesting();
  int ticksBefore = sim.magnifier.magnifier().transformCalls;
  std::size_t readsBefore = sim.scene.callsNamed("GetGUIThreadInfo").size();
  waitFor([&] { return sim.magnifier.magnifier().transformCalls >= ticksBefore + 4 * kFocusReadEvery; });
  int ticks = sim.magnifier.magnifier().transformCalls - ticksBefore;
  std::size_t reads = sim.scene.callsNamed("GetGUIThreadInfo").size() - readsBefore;
  EXPECT_LE(reads, static_cast<std::size_t>(ticks / kFocusReadEvery + 1)) << ticks << " ticks";
  EXPECT_GE(reads, 1u) << "still read now and then";

  rect caret{650, 370, 652, 386};
  sim.desktop.setCaret(window, caret);  // its event brings a read at the next tick
  waitFor([&] { return viewShows(caret); });
  app.stage().restore();
}

TEST_F(FollowOnTheViewThread, ACaretItDrawsItselfArrivesByItsEvent) {
  stageAndSettle();
  rect caret{650, 370, 652, 390};
  sim.desktop.setCustomCaret(window, caret);
  waitFor([&] { return viewShows(caret); });
  app.stage().restore();
}

// Where a self-drawn caret is, is asked of its program; a program that has
// stopped answering holds that question, never the view.
TEST_F(FollowOnTheViewThread, AProgramThatStopsAnsweringNeverStallsTheView) {
  stageAndSettle();
  sim.desktop.setAccessibilityHung(true);
  rect caret{650, 370, 652, 390};
  sim.desktop.setCustomCaret(window, caret);
  waitFor([&] { return !sim.scene.callsNamed("accessibleLocation").empty(); });
  int ticks = sim.magnifier.magnifier().transformCalls;
  sim.scene.setCursor({150, 150});
  waitFor([&] {
    return viewShows(rect{150, 150, 151, 151}) && sim.magnifier.magnifier().transformCalls >= ticks + 10;
  });
  sim.desktop.setAccessibilityHung(false);  // it answers again: the caret leads
  waitFor([&] { return viewShows(caret); });
  app.stage().restore();
}

TEST(CaretLocator, OnlyTheNewestAnswerCountsAndALateOneIsUnknown) {
  SimOs sim;
  windowHandle window = sim.scene.addWindow(rect{0, 0, 500, 400}, 0);
  CaretLocator locator(sim.desktop);
  auto answered = [&](std::optional<rect> expected) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (locator.current() != expected && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    return locator.current() == expected;
  };
  const CaretLocator::Question question{window, OBJID_CARET, 0};
  rect first{10, 10, 12, 30};
  sim.desktop.setCustomCaret(window, first);
  locator.ask(question);
  EXPECT_TRUE(answered(first));

  sim.desktop.setAccessibilityHung(true);
  sim.desktop.setCustomCaret(window, rect{50, 10, 52, 30});
  locator.ask(question);
  EXPECT_EQ(locator.current(), first) << "where it was, while the answer is due";
  EXPECT_TRUE(answered(std::nullopt)) << "unknown once the answer is late";
  locator.forget();  // the focus moved on: the answer under way no longer counts
  std::uint64_t answers = locator.answers();
  sim.desktop.setAccessibilityHung(false);
  rect last{90, 10, 92, 30};
  sim.desktop.setCustomCaret(window, last);
  locator.ask(question);
  EXPECT_TRUE(answered(last));
  EXPECT_GT(locator.answers(), answers);
}

TEST_F(FollowOnTheViewThread, WithNoCaretTheFocusedControlLeads) {
  windowHandle field = sim.scene.addWindow(rect{600, 350, 690, 390}, 0, window);
  stageAndSettle();
  sim.desktop.setFocus(field);
  waitFor([&] { return viewShows(rect{600, 350, 690, 390}); });
  app.stage().restore();
}

TEST_F(FollowOnTheViewThread, SwitchedOffTheMouseAloneLeadsAndNoHookIsHeld) {
  app.settings().setFollowCaret(false);
  stageAndSettle();
  SimMagnifier::View before = sim.magnifier.magnifier();
  EXPECT_EQ(sim.desktop.winEventHooks(), 0);
  sim.desktop.setCaret(window, rect{690, 380, 692, 396});
  int ticks = before.transformCalls;
  waitFor([&] { return sim.magnifier.magnifier().transformCalls >= ticks + 5; });
  EXPECT_EQ(sim.magnifier.magnifier().x, before.x);
  app.stage().restore();
}

TEST(ViewSettings, DecodeByTheKeyRules) {
  auto followCaret = [](std::string_view text) -> std::optional<bool> {
    std::optional<ViewSettings> settings = decodeViewSettings(text);
    return settings ? std::optional<bool>(settings->followCaret) : std::nullopt;
  };
  EXPECT_EQ(followCaret(R"({"followCaret":false})"), false);
  EXPECT_EQ(followCaret(R"({"FOLLOWCARET":false,"other":1})"), false);
  EXPECT_EQ(followCaret(R"({"followCaret":false,"followCaret":true})"), true);
  EXPECT_EQ(followCaret(R"({})"), true);
  EXPECT_EQ(followCaret(R"({"followCaret":null})"), true);
  EXPECT_EQ(followCaret(R"({"followCaret":"no"})"), true);  // unusable: the default
  EXPECT_EQ(followCaret(R"([true])"), std::nullopt);
  EXPECT_EQ(followCaret(R"({"followCaret":true} x)"), std::nullopt);

  struct Case {
    const char* text;
    double zoomStep;
    const char* wheelZoom;
    bool smoothZoom;
  };
  for (const Case& c : std::vector<Case>{
           {R"({"zoomStep":0.25,"wheelZoom":"off","smoothZoom":false})", 0.25, "off", false},
           {R"({"zoomStep":1,"wheelZoom":"ctrlAlt"})", 1.0, "ctrlAlt", true},
           {R"({"zoomStep":0.3,"wheelZoom":"shift","smoothZoom":"no"})", 0.5, "ctrlAlt", true},
           {R"({"zoomStep":"1","wheelZoom":1})", 0.5, "ctrlAlt", true},
       }) {
    std::optional<ViewSettings> settings = decodeViewSettings(c.text);
    ASSERT_TRUE(settings) << c.text;
    EXPECT_EQ(settings->zoomStep, c.zoomStep) << c.text;
    EXPECT_EQ(settings->wheelZoom, c.wheelZoom) << c.text;
    EXPECT_EQ(settings->smoothZoom, c.smoothZoom) << c.text;
  }
  ViewSettings chosen{false, false, 0.25, "off", false};
  EXPECT_EQ(encodeViewSettings(chosen),
            R"({"followCaret":false,"keepPointerInView":false,"zoomStep":0.25,"wheelZoom":"off","smoothZoom":false,)"
            R"("welcome":false})");
  EXPECT_EQ(decodeViewSettings(encodeViewSettings(chosen)), chosen);
  EXPECT_EQ(encodeViewSettings(ViewSettings{}),
            R"({"followCaret":true,"keepPointerInView":true,"zoomStep":0.5,"wheelZoom":"ctrlAlt","smoothZoom":true,)"
            R"("welcome":false})");
}

}  // namespace
}  // namespace vistrel
