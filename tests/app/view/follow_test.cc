// Following the caret and the keyboard focus on the view thread.
#include <gtest/gtest.h>

#include "src/app/view/caret_locator.h"
#include "src/app/view/view.h"
#include "src/core/follow.h"
#include "tests/app/stage_fixture.h"

namespace vistrel {
namespace {

class FollowOnTheViewThread : public StageTest {
 protected:
  FollowOnTheViewThread() {
    setZoom(2.0);  // the view (300 x 168 desktop pixels) is smaller than the window
    startView();
  }
  void stageAndSettle() {
    app.settings().updateView([](ViewSettings& v) { v.smoothZoom = false; });  // no glide to wait for
    app.stage().toggle("fitScreen");
    waitFor([&] { return sim.magnifier.magnifier().factor > 1; });
    app.view().waitIdleForTesting();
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
  EXPECT_EQ(sim.desktop.winEventHooks(), 6)
      << "the caret and focus events while following, the window's three and the desktop switch";
  for (int column : {200, 400, 600, 690}) {
    rect caret{column, 380, column + 2, 396};
    sim.desktop.setCaret(window, caret);
    waitFor([&] { return viewShows(caret); });
  }
  EXPECT_NE(sim.magnifier.magnifier().x, atStart.x);
  sim.scene.mouseInput(WM_MOUSEMOVE, {150, 150});
  waitFor([&] { return viewShows(rect{150, 150, 151, 151}) && !viewShows(rect{690, 380, 692, 396}); });
  app.stage().restore();
  waitFor([&] { return sim.desktop.winEventHooks() == 0; });
}

// The caret is read when its events say it moved; with nothing moving the
// view pushes nothing, waking once a second to look after its pointer hook
// and at the caret.
TEST_F(FollowOnTheViewThread, AtRestTheViewReadsAndPushesNothing) {
  sim.desktop.setCaret(window, rect{120, 120, 122, 136});
  stageAndSettle();
  app.view().waitIdleForTesting();
  int pushesBefore = sim.magnifier.magnifier().transformCalls;
  std::size_t readsBefore = sim.scene.callsNamed("GetGUIThreadInfo").size();
  std::size_t cursorReads = sim.scene.callsNamed("GetCursorPos").size();
  // Two looks at the hook: a second and more at rest.
  waitFor([&] { return sim.scene.callsNamed("GetCursorPos").size() >= cursorReads + 2; });
  EXPECT_EQ(sim.magnifier.magnifier().transformCalls, pushesBefore);
  std::size_t looksMade = sim.scene.callsNamed("GetCursorPos").size() - cursorReads;
  EXPECT_LE(sim.scene.callsNamed("GetGUIThreadInfo").size() - readsBefore, looksMade) << "one caret read a look";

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
  sim.scene.mouseInput(WM_MOUSEMOVE, {150, 150});
  waitFor([&] { return viewShows(rect{150, 150, 151, 151}); });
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
  EXPECT_EQ(sim.desktop.winEventHooks(), 4) << "the window's three and the desktop switch: no caret, no focus";
  sim.desktop.setCaret(window, rect{690, 380, 692, 396});
  std::size_t looks = sim.scene.callsNamed("GetCursorPos").size();
  waitFor([&] { return sim.scene.callsNamed("GetCursorPos").size() >= looks + 2; });
  EXPECT_EQ(sim.magnifier.magnifier().x, before.x);
  EXPECT_EQ(sim.magnifier.magnifier().transformCalls, before.transformCalls);
  app.stage().restore();
}

}  // namespace
}  // namespace vistrel
