// The view decided from its inputs alone: tables of inputs and the frames
// they give.
#include "src/core/view_composer.h"

#include <gtest/gtest.h>

#include <vector>

#include "src/core/zoom_animation.h"

namespace vistrel {
namespace {

using namespace std::chrono_literals;

constexpr rect kMonitor{0, 0, 960, 540};
constexpr rect kWindow{50, 25, 550, 425};  // 500 x 400: fills the height at 1.35, 2.7 zoomed 2

FrameInputs inputs(point cursor, std::uint64_t stage = 1) {
  FrameInputs in;
  in.stage = stage;
  in.target = kWindow;
  in.monitor = kMonitor;
  in.cursor = cursor;
  in.zoom = 2;  // a view smaller than the window, so it pans with the pointer
  in.now = TickClock::time_point{} + 1s;
  return in;
}

TEST(ViewComposer, ChangedOnlyWhenTheViewOnScreenWouldMove) {
  ViewComposer composer;
  struct Step {
    const char* what;
    FrameInputs in;
    bool shown;  // the push was taken
    bool newStage;
    bool changed;
  };
  FrameInputs zoomed = inputs({480, 270});
  zoomed.zoom = 3;
  for (const Step& step : std::vector<Step>{
           {"a new stage", inputs({480, 270}), true, true, true},
           {"the pointer at rest", inputs({480, 270}), true, false, false},
           {"the pointer moved", inputs({100, 100}), false, false, true},
           {"a refused push is still to show", inputs({100, 100}), true, false, true},
           {"then at rest", inputs({100, 100}), true, false, false},
           {"a zoom", zoomed, true, false, true},
           {"the next stage", inputs({100, 100}, 2), true, true, true},
       }) {
    std::optional<Frame> frame = composer.compose(step.in);
    ASSERT_TRUE(frame) << step.what;
    EXPECT_EQ(frame->newStage, step.newStage) << step.what;
    EXPECT_EQ(frame->changed, step.changed) << step.what;
    EXPECT_FALSE(frame->gliding) << step.what;
    if (step.shown) composer.shown(frame->view);
  }
  FrameInputs tiny = inputs({0, 0});
  tiny.target = rect{0, 0, 5, 5};
  EXPECT_FALSE(composer.compose(tiny)) << "a window under 10 pixels shows nothing";
}

TEST(ViewComposer, AGlideAsksForFramesUntilItEnds) {
  ViewComposer composer;
  FrameInputs in = inputs({480, 270});
  in.smoothZoom = true;
  std::optional<Frame> first = composer.compose(in);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->gliding) << "a new stage glides from the unmagnified screen";
  EXPECT_EQ(first->view.factor, 1.0f);
  composer.shown(first->view);
  in.now += kZoomGlide / 2;
  std::optional<Frame> middle = composer.compose(in);
  EXPECT_TRUE(middle->gliding);
  EXPECT_GT(middle->view.factor, 1.0f);
  EXPECT_LT(middle->view.factor, 2.7f);
  composer.shown(middle->view);
  in.now += kZoomGlide;
  std::optional<Frame> last = composer.compose(in);
  EXPECT_FALSE(last->gliding);
  EXPECT_EQ(last->view.factor, 2.7f);
  composer.shown(last->view);
  EXPECT_FALSE(composer.compose(in)->changed) << "at rest after the glide";
}

TEST(ViewComposer, APanHoldsUntilThePointerOrTheCaretMoves) {
  ViewComposer composer;
  EXPECT_FALSE(composer.pan(1, kMonitor, 1, 0, {480, 270}, std::nullopt)) << "nothing on screen yet";
  std::optional<Frame> frame = composer.compose(inputs({480, 270}));
  composer.shown(frame->view);
  std::optional<MagTransform> panned = composer.pan(1, kMonitor, 1, 0, {480, 270}, std::nullopt);
  ASSERT_TRUE(panned);
  EXPECT_GT(panned->x, frame->view.x);
  composer.shown(*panned);
  EXPECT_EQ(composer.compose(inputs({480, 270}))->view, *panned) << "held while the pointer rests";
  EXPECT_EQ(composer.compose(inputs({481, 270}))->view, composer.compose(inputs({481, 270}))->view);
  EXPECT_TRUE(composer.compose(inputs({100, 100}))->changed) << "the pointer moved: the view follows it again";
  FrameInputs caret = inputs({480, 270});
  caret.followCaret = true;
  caret.focus = rect{900, 500, 902, 516};
  std::optional<Frame> following = composer.compose(caret);
  EXPECT_TRUE(following->changed);
}

TEST(ViewComposer, ACaretFirstFoundAfterAPanIsNoMove) {
  ViewComposer composer;
  FrameInputs in = inputs({480, 270});
  in.followCaret = true;
  composer.shown(composer.compose(in)->view);
  // Panned while the caret's program had not yet said where it is.
  std::optional<MagTransform> panned = composer.pan(1, kMonitor, 1, 0, {480, 270}, std::nullopt);
  ASSERT_TRUE(panned);
  composer.shown(*panned);
  in.focus = rect{900, 500, 902, 516};
  EXPECT_EQ(composer.compose(in)->view, *panned) << "its answer came late: still held";
  in.focus = rect{100, 500, 102, 516};
  EXPECT_FALSE(composer.compose(in)->view == *panned) << "the caret moved: the view follows it";
}

}  // namespace
}  // namespace vistrel
