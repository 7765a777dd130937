/*
 * Adds up signed wheel turns made while both modifier keys are down and posts one zoom command per
 * whole WHEEL_DELTA.
 */
#include "src/app/view/wheel_zoom.h"

#include "src/base/win_constants.h"

namespace vistrel {

bool WheelZoom::modifiersHeld() {
  auto down = [this](std::int32_t key) { return (desktop_.GetAsyncKeyState(key) & 0x8000) != 0; };
  return down(VK_CONTROL) && down(VK_MENU);
}

bool WheelZoom::onWheel(std::int32_t delta) {
  if (settings_.view().wheelZoom != WheelZoomKeys::kCtrlAlt || !modifiersHeld()) {
    pending_ = 0;
    return false;
  }
  // A turn the other way starts again from nothing.
  if ((pending_ > 0 && delta < 0) || (pending_ < 0 && delta > 0)) pending_ = 0;
  pending_ += delta;
  // With 120 a notch, turns of 80 and 80 post one step and leave 40 for the next turn.
  for (; pending_ >= WHEEL_DELTA; pending_ -= WHEEL_DELTA) post_(Command::kZoomIn);
  for (; pending_ <= -WHEEL_DELTA; pending_ += WHEEL_DELTA) post_(Command::kZoomOut);
  return true;
}

}  // namespace vistrel
