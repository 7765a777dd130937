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

bool measurable(const rect& target, const rect& monitor) {
  return difference32(target.Right, target.Left) >= kMinSide && difference32(target.Bottom, target.Top) >= kMinSide &&
         difference32(monitor.Right, monitor.Left) >= kMinSide && difference32(monitor.Bottom, monitor.Top) >= kMinSide;
}

double side(std::int32_t from, std::int32_t to) { return std::max(1.0, static_cast<double>(difference32(to, from))); }

}  // namespace

double fitToMonitor(const rect& window, const rect& monitor, const std::string& fitMode) {
  double fit = side(monitor.Left, monitor.Right) / side(window.Left, window.Right);
  if (fitMode != kFitHorizontalWidth)
    fit = std::min(fit, side(monitor.Top, monitor.Bottom) / side(window.Top, window.Bottom));
  return fit;
}

std::optional<MagTransform> computeTransform(const rect& target, const rect& monitor, double extraZoom,
                                             const std::string& fitMode, point cursor) {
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

  double x = axisOffset(target.Left, windowWidth, viewWidth, relX) - monitor.Left / factor;
  double y = axisOffset(target.Top, windowHeight, viewHeight, relY) - monitor.Top / factor;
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
