// What the magnified view shows, decided from its inputs alone: the staged
// window's visible frame and monitor, the pointer, the caret or focus, the
// zoom, the panning keys and a glide under way. The view thread reads those
// inputs from Windows, hands them in with the time, and pushes what comes
// out; nothing here calls Windows or waits. Pure but for the state it keeps
// between frames (which stage it shows, the view on screen, a held pan, a
// glide).
#pragma once

#include <cstdint>
#include <optional>

#include "src/base/win_types.h"
#include "src/core/follow.h"
#include "src/core/tick_schedule.h"
#include "src/core/transform.h"

namespace vistrel {

struct FrameInputs {
  std::uint64_t stage = 0;  // which optical stage this is
  rect target;              // the staged window's visible frame, now
  rect monitor;             // the monitor it is staged on
  double zoom = 1.0;
  FitMode fit = FitMode::kFitScreen;
  bool keepPointerInView = false;
  bool smoothZoom = false;  // a new stage or a zoom change glides
  point cursor;
  bool followCaret = false;
  std::optional<rect> focus;  // the caret or focused control, when followed
  TickClock::time_point now;
};

struct Frame {
  MagTransform view;
  bool newStage = false;  // the first frame of a stage
  bool changed = false;   // differs from the view on screen, or a new stage
  bool gliding = false;   // a glide is under way: another frame is due a refresh later
};

class ViewComposer {
 public:
  // The view for these inputs; none when the window or the monitor is too
  // small to show (under 10 pixels).
  std::optional<Frame> compose(const FrameInputs& in);
  // The view the magnifier now shows (after a push it took).
  void shown(const MagTransform& view) { onScreen_ = view; }
  // The panning keys: the view on screen moved by an eighth of its size per
  // step, held until the pointer or the caret moves or the stage or zoom
  // changes; none while nothing of this stage is on screen.
  std::optional<MagTransform> pan(std::uint64_t stage, const rect& monitor, int dx, int dy, point cursor,
                                  const std::optional<rect>& focus);
  // The stage is over: the next frame starts afresh.
  void forget() { *this = ViewComposer(); }

 private:
  MagTransform glide(const FrameInputs& in, bool newStage, const MagTransform& target);

  std::uint64_t stage_ = 0;
  FocusFollower follower_;
  std::optional<MagTransform> onScreen_;
  struct HeldView {
    MagTransform view;
    point cursor;
    std::optional<rect> focus;
  };
  std::optional<HeldView> held_;
  double glideZoom_ = 0;  // the zoom the view last showed
  struct Glide {
    MagTransform from;
    TickClock::time_point start;
  };
  std::optional<Glide> glide_;
};

}  // namespace vistrel
