#include "src/core/view_composer.h"

#include "src/core/zoom_animation.h"

namespace vistrel {

std::optional<Frame> ViewComposer::compose(const FrameInputs& in) {
  std::optional<MagTransform> mouseView =
      computeTransform(in.target, in.monitor, in.zoom, in.fit, in.cursor, in.keepPointerInView);
  if (!mouseView) return std::nullopt;
  Frame frame;
  frame.newStage = in.stage != stage_;
  if (frame.newStage) {
    follower_.reset();
    held_.reset();
    stage_ = in.stage;
  }
  std::optional<rect> focus = in.followCaret ? in.focus : std::nullopt;
  MagTransform view =
      glide(in, frame.newStage, follower_.choose(*mouseView, in.cursor, focus, in.monitor, in.followCaret));
  // A panned view stays until the pointer or the caret moves, or the stage
  // or its zoom changes. Learning where the caret is, when it was not known
  // at the pan (an answer from its program that came late), is no move.
  if (held_ && !held_->focus && focus) held_->focus = focus;
  if (held_ && !glide_ && held_->cursor == in.cursor && held_->focus == focus) {
    view = held_->view;
  } else {
    held_.reset();
  }
  frame.view = view;
  frame.changed = frame.newStage || !onScreen_ || !(*onScreen_ == view);
  frame.gliding = glide_.has_value();
  return frame;
}

MagTransform ViewComposer::glide(const FrameInputs& in, bool newStage, const MagTransform& target) {
  bool zoomChanged = newStage || in.zoom != glideZoom_;
  glideZoom_ = in.zoom;
  if (!in.smoothZoom) {
    glide_.reset();
    return target;
  }
  // A new stage glides from the unmagnified screen, a zoom from the view on
  // screen (mid-glide, the frame shown last).
  if (zoomChanged) glide_ = Glide{newStage || !onScreen_ ? MagTransform{} : *onScreen_, in.now};
  if (!glide_) return target;
  auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(in.now - glide_->start);
  MagTransform frame = glideFrame(glide_->from, target, elapsed);
  if (elapsed >= kZoomGlide) glide_.reset();
  return frame;
}

std::optional<MagTransform> ViewComposer::pan(std::uint64_t stage, const rect& monitor, int dx, int dy, point cursor,
                                              const std::optional<rect>& focus) {
  if (!onScreen_ || stage != stage_) return std::nullopt;  // nothing of this stage on screen yet
  MagTransform view = panTransform(held_ ? held_->view : *onScreen_, monitor, dx, dy);
  held_ = HeldView{view, cursor, focus};
  return view;
}

}  // namespace vistrel
