// Where a native stage puts a window, and where a saved window goes back
// when the monitors have changed since. Pure arithmetic on rectangles.
#pragma once

#include "src/base/win_types.h"
#include "src/core/stage_config.h"

namespace vistrel {

// The window rectangle (in GetWindowRect's terms) that makes the window's
// visible frame fill the work area: on Windows 10 and 11 GetWindowRect
// reaches past the visible frame by invisible resize borders (GetWindowRect,
// "Remarks"; the frame itself is DWMWA_EXTENDED_FRAME_BOUNDS), so each
// border is put beyond the work area's edge, where it shows nothing. With
// widthOnly the left and right edges alone: the window keeps its top and
// height. A visible frame that is not inside the window counts as one with
// no borders.
rect nativeStageRect(const rect& window, const rect& visible, const rect& work, bool widthOnly);

// Whether the saved rectangle shares any pixel with the area.
bool meets(const rect& saved, const rect& area);

// A saved rectangle moved onto the work area, keeping its size where it
// fits (and cut to the work area where it does not), as SetWindowPlacement
// brings back a window that would be wholly off the screen.
// Whether a rectangle can be a window's: not empty, and at most 32,767 pixels
// a side (the most a window's width or height can be).
bool plausibleWindowRect(const rect& bounds);

rect moveOntoWorkArea(const rect& saved, const rect& work);

}  // namespace vistrel
