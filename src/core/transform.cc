#include "src/core/transform.h"

#include <algorithm>
#include <cmath>

#include "src/core/stage_config.h"

namespace vistrel {
namespace {

constexpr double kMinSide = 10.0;
constexpr double kMaxFactor = 12.0;  // the whole magnification, fit times zoom

// Rounds halves away from zero, as std::round does.
std::int32_t roundOffset(double value) { return static_cast<std::int32_t>(std::round(value)); }

double axisOffset(double windowStart, double windowSize, double viewSize, double relative) {
  if (viewSize < windowSize) return windowStart + relative * (windowSize - viewSize);
  return windowStart - (viewSize - windowSize) * 0.5;
}

// Where the view starts on one axis: the fit's rule (the window centred,
// or panned by the cursor's place on the monitor); with the pointer over
// the window, moved the least that keeps it an eighth of the view (at most
// 48 pixels) inside, no further than the window's edge; then kept on the
// monitor where it fits, so nothing beyond the desktop is shown.
double viewStart(double windowStart, double windowSize, double viewSize, double relative, double monitorStart,
                 double monitorSize, std::optional<double> pointer) {
  double start = axisOffset(windowStart, windowSize, viewSize, relative);
  if (pointer) {
    double margin = std::min(viewSize / 8, 48.0);
    start = std::clamp(start, *pointer + margin - viewSize, std::max(*pointer + margin - viewSize, *pointer - margin));
    double windowEnd = windowStart + windowSize;
    start = std::clamp(start, std::min(windowStart, windowEnd - viewSize), std::max(windowStart, windowEnd - viewSize));
  }
  if (viewSize <= monitorSize) start = std::clamp(start, monitorStart, monitorStart + monitorSize - viewSize);
  return start;
}

bool measurable(const rect& target, const rect& monitor) {
  return difference32(target.Right, target.Left) >= kMinSide && difference32(target.Bottom, target.Top) >= kMinSide &&
         difference32(monitor.Right, monitor.Left) >= kMinSide && difference32(monitor.Bottom, monitor.Top) >= kMinSide;
}

double side(std::int32_t from, std::int32_t to) { return std::max(1.0, static_cast<double>(difference32(to, from))); }

}  // namespace

double fitToMonitor(const rect& window, const rect& monitor, FitMode fitMode) {
  double fit = side(monitor.Left, monitor.Right) / side(window.Left, window.Right);
  if (fitMode != FitMode::kFitHorizontalWidth)
    fit = std::min(fit, side(monitor.Top, monitor.Bottom) / side(window.Top, window.Bottom));
  return fit;
}

std::optional<MagTransform> computeTransform(const rect& target, const rect& monitor, double extraZoom, FitMode fitMode,
                                             point cursor, bool keepPointerInView) {
  if (!measurable(target, monitor)) return std::nullopt;
  double windowWidth = difference32(target.Right, target.Left);
  double windowHeight = difference32(target.Bottom, target.Top);
  double monitorWidth = difference32(monitor.Right, monitor.Left);
  double monitorHeight = difference32(monitor.Bottom, monitor.Top);

  double base = std::max(1.0, fitToMonitor(target, monitor, fitMode));
  double factor = std::clamp(base * extraZoom, 1.0, kMaxFactor);

  double relX = std::clamp((cursor.X - static_cast<double>(monitor.Left)) / monitorWidth, 0.0, 1.0);
  double relY = std::clamp((cursor.Y - static_cast<double>(monitor.Top)) / monitorHeight, 0.0, 1.0);
  double viewWidth = monitorWidth / factor;
  double viewHeight = monitorHeight / factor;

  bool overWindow =
      cursor.X >= target.Left && cursor.X < target.Right && cursor.Y >= target.Top && cursor.Y < target.Bottom;
  bool keep = keepPointerInView && overWindow;
  double x = viewStart(target.Left, windowWidth, viewWidth, relX, monitor.Left, monitorWidth,
                       keep ? std::optional<double>(cursor.X) : std::nullopt) -
             monitor.Left / factor;
  double y = viewStart(target.Top, windowHeight, viewHeight, relY, monitor.Top, monitorHeight,
                       keep ? std::optional<double>(cursor.Y) : std::nullopt) -
             monitor.Top / factor;
  return MagTransform{static_cast<float>(factor), roundOffset(x), roundOffset(y)};
}

MagTransform panTransform(const MagTransform& view, const rect& monitor, int dx, int dy) {
  // The desktop area the monitor shows starts at offset + monitor origin /
  // factor (see computeTransform).
  auto pan = [&](std::int32_t offset, std::int32_t low, std::int32_t high, int steps) {
    double factor = view.factor > 0 ? view.factor : 1.0;
    double shown = difference32(high, low) / factor;
    double start = offset + low / factor + steps * shown / 8;
    start = std::clamp(start, static_cast<double>(low), std::max<double>(low, high - shown));
    return static_cast<std::int32_t>(std::lround(start - low / factor));
  };
  MagTransform moved = view;
  moved.x = pan(view.x, monitor.Left, monitor.Right, dx);
  moved.y = pan(view.y, monitor.Top, monitor.Bottom, dy);
  return moved;
}

}  // namespace vistrel
