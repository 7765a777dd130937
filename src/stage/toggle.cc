#include "src/stage/toggle.h"

#include <algorithm>
#include <atomic>
#include <map>

#include "src/platform/platform.h"
#include "src/platform/win_constants.h"
#include "src/speech/speech.h"
#include "src/stage/stage_state.h"
#include "src/stage/transform.h"
#include "src/stage/view.h"
#include "src/stage/window_claims.h"
#include "src/vision/filters.h"

namespace vistrel {
namespace {

constexpr double kNearlyFullScreen = 1.35;
constexpr double kRaisedZoom = 2.0;
constexpr std::uint32_t kMoveFlags = SWP_NOZORDER | SWP_SHOWWINDOW;

std::atomic<OpticalStageListener> g_listener{nullptr};

void notifyOpticalStageChanged() {
  if (OpticalStageListener listener = g_listener.load()) listener();
}

monitorInfo monitorOf(windowHandle window) {
  monitorInfo info;
  info.CbSize = sizeof(monitorInfo);
  Platform& os = platform();
  os.GetMonitorInfoW(os.MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
  return info;
}

void moveWindow(windowHandle window, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  platform().SetWindowPos(window, 0, x, y, width, height, kMoveFlags);
}

bool neutral(double zoom, const std::string& filter) { return zoom <= kNeutralZoomLimit && filter == kNormalFilter; }

// Puts the window back if it is natively staged in this mode and nothing
// calls for the optical view. Returns true iff it did.
bool tryNativeRestore(const StageTarget& target, const std::string& mode, const StageConfig& config, double zoom)
    EXCLUDES(g_stage.mutex) {
  WindowClaim claim(target.window);
  SavedRect saved;
  {
    MutexLock lock(g_stage.mutex);
    auto entry = g_stage.savedRects.find(target.window);
    if (entry == g_stage.savedRects.end() || g_stage.fitMode != mode || !neutral(zoom, config.FilterMode)) {
      return false;
    }
    saved = entry->second;
    g_stage.savedRects.erase(entry);
    g_stage.lastMessage = "Restored native window";
  }
  moveWindow(target.window, saved.Left, saved.Top, difference32(saved.Right, saved.Left),
             difference32(saved.Bottom, saved.Top));
  if (config.SpokenCues) speakAsync("Restored");
  return true;
}

void stageNatively(const StageTarget& target, const std::string& mode, bool spokenCues) EXCLUDES(g_stage.mutex) {
  bool widthOnly = mode == kFitHorizontalWidth;
  {
    WindowClaim claim(target.window);
    // Read again under the claim: a restore on another thread may have
    // moved the window since it was found, and the rectangle saved here is
    // where the window goes back to.
    rect window = target.bounds;
    platform().GetWindowRect(target.window, &window);
    {
      MutexLock lock(g_stage.mutex);
      // An existing entry keeps the rectangle from before the first resize.
      g_stage.savedRects.try_emplace(target.window, SavedRect{window.Left, window.Top, window.Right, window.Bottom});
      g_stage.fitMode = mode;
      g_stage.lastMessage = "Native instant maximize (" + mode + ")";
    }
    const rect& work = target.workArea;
    std::int32_t y = widthOnly ? window.Top : work.Top;
    std::int32_t height = widthOnly ? difference32(window.Bottom, window.Top) : difference32(work.Bottom, work.Top);
    moveWindow(target.window, work.Left, y, difference32(work.Right, work.Left), height);
  }
  if (spokenCues) speakAsync(widthOnly ? "Horizontal width maximized" : "Full screen");
}

void stageOptically(const StageTarget& target, const std::string& mode, const std::string& filter, bool spokenCues)
    EXCLUDES(g_stage.mutex) {
  rect monitor = monitorOf(target.window).RcMonitor;
  double fit = fitToMonitor(target.bounds, monitor, mode);
  {
    MutexLock lock(g_stage.mutex);
    if (mode == kFitScreen && fit < kNearlyFullScreen && g_stage.extraZoom <= kNeutralZoomLimit) {
      g_stage.extraZoom = kRaisedZoom;
    }
    g_stage.magActive = true;
    ++g_stage.opticalStages;
    g_stage.targetRect = target.bounds;
    g_stage.monitorRect = monitor;
    g_stage.fitMode = mode;
    g_stage.lastMessage = "Optical Stage active (" + mode + ")";
    // Queued with the stage switched on, so a restore on another thread
    // comes wholly before this stage or wholly after its filter: the screen
    // is never left recoloured with no stage.
    applyColorFilter(filter);
  }
  viewRefresh();  // the first view now, then every tick while the stage is on
  notifyOpticalStageChanged();
  if (spokenCues)
    speakAsync(mode == kFitHorizontalWidth ? "Optical horizontal width stage" : "Optical full screen stage");
}

}  // namespace

void setOpticalStageListener(OpticalStageListener listener) { g_listener.store(listener); }

point getCursorPoint() {
  point cursor;
  platform().GetCursorPos(&cursor);
  return cursor;
}

StageTarget findTargetWindow() {
  Platform& os = platform();
  StageTarget target;
  windowHandle window = os.WindowFromPoint(getCursorPoint());
  if (window != 0) {
    if (windowHandle root = os.GetAncestor(window, GA_ROOT)) window = root;
  }
  if (window == 0 || window == g_stage.hiddenWindow.load()) window = os.GetForegroundWindow();
  if (window == 0) return target;
  rect bounds;
  if (!os.GetWindowRect(window, &bounds)) return target;
  target.window = window;
  target.bounds = bounds;
  target.workArea = monitorOf(window).RcWork;
  target.found = true;
  return target;
}

bool isWindowResizable(windowHandle window) {
  auto style = static_cast<std::uint32_t>(platform().GetWindowLongW(window, GWL_STYLE));
  return (style & (WS_THICKFRAME | WS_MAXIMIZEBOX)) != 0;
}

void toggleStage(const std::string& mode) {
  StageConfig config;
  double zoom;
  bool endsOpticalStage;
  {
    MutexLock lock(g_stage.mutex);
    endsOpticalStage = g_stage.magActive && g_stage.fitMode == mode;
    config = g_stage.config;
    zoom = g_stage.extraZoom;
  }
  if (endsOpticalStage) {
    restoreStage();  // wherever the cursor is
    return;
  }

  StageTarget target = findTargetWindow();
  if (!target.found) return;
  platform().SetForegroundWindow(target.window);

  if (tryNativeRestore(target, mode, config, zoom)) return;
  if (config.EngineMode != kOpticalStageEngine && isWindowResizable(target.window) &&
      neutral(zoom, config.FilterMode)) {
    stageNatively(target, mode, config.SpokenCues);
  } else {
    stageOptically(target, mode, config.FilterMode, config.SpokenCues);
  }
}

void restoreStage() {
  bool wasOptical;
  bool spokenCues;
  {
    MutexLock lock(g_stage.mutex);
    wasOptical = g_stage.magActive;
    g_stage.magActive = false;
    g_stage.extraZoom = kMinZoom;
    spokenCues = g_stage.config.SpokenCues;
    g_stage.lastMessage = "Restored";
    // Queued with the stage switched off: no tick that saw the stage on is
    // pushed after it.
    if (wasOptical && g_stage.magReady) viewReset();
  }
  if (wasOptical) notifyOpticalStageChanged();
  {
    SavedWindowsClaim claim;
    for (const auto& [window, r] : claim.saved()) {
      moveWindow(window, r.Left, r.Top, difference32(r.Right, r.Left), difference32(r.Bottom, r.Top));
    }
  }
  if (spokenCues) speakAsync("Restored");
}

}  // namespace vistrel
