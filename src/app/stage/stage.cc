#include "src/app/stage/stage.h"

#include <algorithm>
#include <optional>

#include "src/app/stage/window_claims.h"
#include "src/base/win_constants.h"
#include "src/core/check_window_class.h"
#include "src/core/display_names.h"
#include "src/core/filters.h"
#include "src/core/native_fit.h"
#include "src/core/shell_windows.h"
#include "src/core/transform.h"

namespace vistrel {
namespace {

constexpr double kNearlyFullScreen = 1.35;
constexpr double kRaisedZoom = 2.0;
constexpr std::uint32_t kStageFlags = SWP_NOZORDER | SWP_SHOWWINDOW;
// A put-back brings nothing forward ("SetWindowPos": without SWP_NOACTIVATE
// "the window is activated and moved to the top", so a restore of several
// windows would activate each in turn) and shows nothing its program hid.
constexpr std::uint32_t kPutBackFlags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER;

bool neutral(double zoom, const FilterChoice& filter) { return zoom <= kNeutralZoomLimit && filter == Filter::kNormal; }

}  // namespace

monitorInfo Stage::monitorOf(windowHandle window) {
  monitorInfo info;
  info.CbSize = sizeof(monitorInfo);
  desktop_.GetMonitorInfoW(desktop_.MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
  return info;
}

bool Stage::moveWindow(windowHandle window, const rect& to, std::uint32_t flags) {
  return desktop_.SetWindowPos(window, kNoWindow, to.Left, to.Top, difference32(to.Right, to.Left),
                               difference32(to.Bottom, to.Top), flags);
}

std::map<windowHandle, rect> Stage::savedRects() {
  MutexLock lock(record_.mutex);
  std::map<windowHandle, rect> rects;
  for (const auto& [window, saved] : record_.savedRects) rects.emplace(window, saved.original);
  return rects;
}

void Stage::holdStill(const StillReader& read) {
  MutexLock lock(record_.mutex);
  read(record_.live_, record_.savedRects);
}

std::map<windowHandle, SavedWindow> Stage::savedWindows() {
  MutexLock lock(record_.mutex);
  return record_.savedRects;
}

bool Stage::isMinimised(windowHandle window) {
  return (static_cast<std::uint32_t>(desktop_.GetWindowLongW(window, GWL_STYLE)) & WS_MINIMIZE) != 0;
}

bool Stage::sameWindow(windowHandle window, const SavedWindow& saved) {
  std::uint32_t process = 0;
  std::uint32_t thread = desktop_.GetWindowThreadProcessId(window, &process);
  return thread != 0 && thread == saved.thread && process == saved.process;
}

rect Stage::onAVisibleMonitor(const rect& saved) {
  monitorInfo info;
  info.CbSize = sizeof(monitorInfo);
  if (!desktop_.GetMonitorInfoW(desktop_.MonitorFromRect(saved, MONITOR_DEFAULTTONEAREST), &info)) return saved;
  return meets(saved, info.RcWork) ? saved : moveOntoWorkArea(saved, info.RcWork);
}

bool Stage::putBack(windowHandle window, const SavedWindow& saved, bool async) {
  // A handle whose window closed may since name another window, which is
  // left where it is.
  return sameWindow(window, saved) && moveBack(window, saved, async);
}

bool Stage::moveBack(windowHandle window, const SavedWindow& saved, bool async) {
  if (saved.maximized) return true;  // never moved: it is still maximized
  auto style = static_cast<std::uint32_t>(desktop_.GetWindowLongW(window, GWL_STYLE));
  if ((style & WS_VISIBLE) == 0) {
    // Hidden by its program since (minimised to the notification area, say):
    // showing it again is not ours to do.
    log_.write("a staged window its program has hidden since was left as it is");
    return false;
  }
  rect to = onAVisibleMonitor(saved.original);
  // Minimised or maximised since: SetWindowPos would move the frame it has
  // now, so only the rectangle it is restored to is set.
  if (style & (WS_MINIMIZE | WS_MAXIMIZE)) return desktop_.setRestoredBounds(window, to, async);
  return moveWindow(window, to, kPutBackFlags | (async ? SWP_ASYNCWINDOWPOS : 0));
}

void Stage::setFitMode(const FitChoice& mode) {
  MutexLock lock(record_.mutex);
  record_.live_.fitMode = mode;
  tellView();
}

void Stage::setZoomForTesting(double zoom) {
  MutexLock lock(record_.mutex);
  record_.live_.extraZoom = zoom;
  tellView();
}

void Stage::setLiveForTesting(const LiveStage& live) {
  MutexLock lock(record_.mutex);
  record_.live_ = live;
  view_.follow(viewInputs());
}

void Stage::viewSettingsChanged() {
  MutexLock lock(record_.mutex);
  tellView();
}

ViewInputs Stage::viewInputs() {
  LiveStage live = record_.live_;
  SettingsStore::ViewSwitches view = settings_.viewSwitches();
  return ViewInputs{live.magActive,     live.targetRect,  live.monitorRect, live.extraZoom,         live.fitMode,
                    live.opticalStages, view.followCaret, view.smoothZoom,  view.keepPointerInView, live.targetWindow};
}

void Stage::tellView() {
  if (record_.live_.magActive) view_.follow(viewInputs());
}

// Puts the window back if it is natively staged in this mode and nothing
// calls for the optical view. Returns true iff it did. The entry stays in
// the journal until the move back has returned: a kill during the move
// leaves a journal the next start puts the window back from.
bool Stage::tryNativeRestore(const StageTarget& target, const FitChoice& mode, bool magnifyOver) {
  WindowClaim claim(record_, target.window);
  std::optional<SavedWindow> saved;
  {
    MutexLock lock(record_.mutex);
    auto entry = record_.savedRects.find(target.window);
    // Each window by its own mode: whatever else is staged, and however.
    if (entry == record_.savedRects.end() || entry->second.mode != mode || magnifyOver) {
      return false;
    }
    saved = entry->second;
  }
  // An entry for a window that has since closed, its handle given to
  // another: dropped, and the window now there is staged afresh.
  bool same = sameWindow(target.window, *saved);
  if (same) {
    feedback_.show("Window put back");
    moveBack(target.window, *saved);
  }
  {
    MutexLock lock(record_.mutex);
    record_.savedRects.erase(target.window);
  }
  savedWindowsChanged();
  if (same) feedback_.cue("Restored");
  return same;
}

Stage::NativeOutcome Stage::moveJournaled(windowHandle window, const SavedWindow& entry) {
  bool added;
  {
    MutexLock lock(record_.mutex);
    // An existing entry keeps the rectangle from before the first resize,
    // and the one it has now until the move below has returned.
    auto [it, isNew] = record_.savedRects.try_emplace(window, entry);
    added = isNew;
    if (!added) {
      it->second.stagedBefore = it->second.staged;
      it->second.staged = entry.staged;
    }
  }
  // On disk before the window moves: a kill right after the move leaves a
  // journal the next start puts the window back from. One that cannot be
  // written (a full disk, a read-only folder) leaves the window unmoved.
  bool journaled = savedWindowsChanged();
  // Refused (the window of an elevated program, under User Interface
  // Privilege Isolation): nothing was resized, nothing is to go back.
  bool moved = journaled && (entry.maximized || moveWindow(window, entry.staged, kStageFlags));
  // The window may take another rectangle than the one asked for
  // (WM_GETMINMAXINFO's largest size, WM_WINDOWPOSCHANGING): the journal
  // keeps the one read back, which is what a start finds it at.
  rect taken = entry.staged;
  bool tookAnother = moved && !entry.maximized && desktop_.GetWindowRect(window, &taken) && taken != entry.staged;
  {
    MutexLock lock(record_.mutex);
    auto it = record_.savedRects.find(window);
    if (it != record_.savedRects.end() && tookAnother) it->second.staged = taken;
    if (it != record_.savedRects.end() && !moved && added) {
      record_.savedRects.erase(it);
    } else if (it != record_.savedRects.end()) {
      if (!moved) it->second.staged = it->second.stagedBefore.value_or(it->second.staged);
      if (moved) it->second.mode = entry.mode;
      it->second.stagedBefore.reset();
    }
  }
  // The move's outcome on disk, where it changed the entry.
  if (journaled && (tookAnother || !(moved && added))) savedWindowsChanged();
  if (!journaled) return NativeOutcome::kNotJournaled;
  return moved ? NativeOutcome::kMoved : NativeOutcome::kRefused;
}

void Stage::stageNatively(const StageTarget& target, const FitChoice& mode, const StageConfig& config,
                          bool insteadOfMagnifier) {
  bool widthOnly = mode == FitMode::kFitHorizontalWidth;
  NativeOutcome outcome;
  {
    WindowClaim claim(record_, target.window);
    // Read again under the claim: a restore on another thread may have
    // moved the window since it was found, and the rectangle saved here is
    // where the window goes back to.
    rect window = target.bounds;
    desktop_.GetWindowRect(target.window, &window);
    rect visible;
    if (!desktop_.DwmGetWindowAttribute(target.window, DWMWA_EXTENDED_FRAME_BOUNDS, &visible)) visible = window;
    SavedWindow entry;
    entry.original = window;
    entry.thread = desktop_.GetWindowThreadProcessId(target.window, &entry.process);
    // A maximized window already fills its work area; its rectangle hangs
    // past the monitor's edges (its borders), so a resize would shrink it.
    // It is left as it is, and stays maximized after the restore.
    entry.maximized =
        (static_cast<std::uint32_t>(desktop_.GetWindowLongW(target.window, GWL_STYLE)) & WS_MAXIMIZE) != 0;
    entry.staged = entry.maximized ? entry.original : nativeStageRect(window, visible, target.workArea, widthOnly);
    entry.mode = mode;
    outcome = moveJournaled(target.window, entry);
    if (outcome == NativeOutcome::kMoved) {
      MutexLock lock(record_.mutex);
      record_.live_.fitMode = mode;
      tellView();
    }
  }
  if (insteadOfMagnifier) {
    bool moved = outcome == NativeOutcome::kMoved;
    log_.write(moved ? "the magnifier could not serve: the window was resized instead"
                     : "the magnifier could not serve and the window could not be resized either");
    feedback_.tell(moved ? kResizedInstead : kMagnifierUnavailable);
    return;
  }
  // The magnifier serves a window that was not moved.
  if (outcome == NativeOutcome::kNotJournaled) {
    log_.write("the stage journal could not be written (stage.json): the window was left as it is");
    stageOptically(target, mode, config.filter, kCouldNotSave);
    return;
  }
  if (outcome == NativeOutcome::kRefused) {
    log_.write("a window could not be resized (SetWindowPos refused): staged with the magnifier instead");
    stageOptically(target, mode, config.filter, kCouldNotResize);
    return;
  }
  feedback_.tell(widthOnly ? "Resized to fill the screen's width" : "Resized to fill the screen",
                 widthOnly ? "Horizontal width maximized" : "Full screen");
}

void Stage::magnifierCannotServe(const StageTarget& target, const FitChoice& mode, const char* unavailable,
                                 const StageConfig* resizeInstead) {
  if (!resizeInstead || !isWindowResizable(target.window)) {
    feedback_.tell(unavailable);
    return;
  }
  // One it resized before is put back: there is nothing to show over it.
  if (!tryNativeRestore(target, mode, /*magnifyOver=*/false)) {
    stageNatively(target, mode, *resizeInstead, /*insteadOfMagnifier=*/true);
  }
}

void Stage::stageOptically(const StageTarget& target, const FitChoice& mode, const FilterChoice& filter,
                           const char* unavailable, const StageConfig* resizeInstead) {
  if (!view_.magReady()) {
    magnifierCannotServe(target, mode, unavailable, resizeInstead);
    return;
  }
  rect monitor = monitorOf(target.window).RcMonitor;
  double fit = fitToMonitor(target.visible, monitor, mode.value());
  std::uint64_t stage;
  {
    MutexLock lock(record_.mutex);
    LiveStage& live = record_.live_;
    if (mode == FitMode::kFitScreen && fit < kNearlyFullScreen && live.extraZoom <= kNeutralZoomLimit) {
      live.extraZoom = kRaisedZoom;
    }
    live.magActive = true;
    live.viewShown = false;
    stage = ++live.opticalStages;
    live.targetWindow = target.window;
    live.targetRect = target.visible;
    live.monitorRect = monitor;
    live.fitMode = mode;
    // Queued with the stage switched on, so a restore on another thread
    // comes wholly before this stage or wholly after its filter: the screen
    // is never left recoloured with no stage.
    view_.setColorEffect(colorMatrixFor(filter), viewInputs());
  }
  // The first view now (then whenever something moves it). Where the
  // magnifier refuses it (another full-screen magnifier holds the screen),
  // no stage is on: nothing was magnified. Where it does not answer in time,
  // the stage stays on and is said to be once the magnifier takes its view
  // (firstViewTaken).
  View::Confirmation first = view_.refreshAndConfirm(kFirstViewWait);
  if (first == View::Confirmation::kRefused) {
    {
      MutexLock lock(record_.mutex);
      record_.live_.magActive = false;
      record_.live_.extraZoom = kMinZoom;   // a zoom belongs to a stage, and none is on
      view_.showUnmagnified(viewInputs());  // the colour effect pushed for it
    }
    log_.write("the magnifier refused the view (another full-screen magnifier may hold the screen)");
    magnifierCannotServe(target, mode, unavailable, resizeInstead);
    return;
  }
  if (first == View::Confirmation::kTaken) markShown(stage);
  front_.opticalStageChanged();
  if (first == View::Confirmation::kTaken) {
    feedback_.cue(mode == FitMode::kFitHorizontalWidth ? "Optical horizontal width stage"
                                                       : "Optical full screen stage");
  }
}

bool Stage::markShown(std::uint64_t stage) {
  {
    MutexLock lock(record_.mutex);
    LiveStage& live = record_.live_;
    if (!live.magActive || live.opticalStages != stage || live.viewShown) return false;
    live.viewShown = true;
    // Said under the stage's lock: a status copied under it (holdStill)
    // never has the stage on beside the message from before it.
    feedback_.showUntold(live.fitMode == FitMode::kFitHorizontalWidth ? "Magnified to fill the screen's width"
                                                                      : "Magnified to fill the screen");
  }
  feedback_.tellShown();
  return true;
}

void Stage::firstViewTaken(std::uint64_t stage) { markShown(stage); }

StageTarget Stage::findTargetWindow() {
  StageTarget target;
  point cursor;
  desktop_.GetCursorPos(&cursor);
  windowHandle window = desktop_.WindowFromPoint(cursor);
  if (present(window)) {
    if (windowHandle root = desktop_.GetAncestor(window, GA_ROOT); present(root)) window = root;
  }
  // The desktop and the taskbars count as no window: the foreground window
  // is staged instead, and if that is one of them too, nothing is.
  // So does a minimised window (its rectangle is the icon's, far off screen),
  // and a cloaked one (on another virtual desktop, or the Start menu or
  // Search while hidden: DWMWA_CLOAKED), and "Check this PC"'s own window,
  // which stays on top while it is checked.
  auto noWindow = [this](windowHandle w) {
    return !present(w) || isShellWindow(w) || isMinimised(w) || isCloaked(w) || isCheckWindow(w);
  };
  if (window == front_.ownWindow() || noWindow(window)) window = desktop_.GetForegroundWindow();
  if (noWindow(window)) return target;
  rect bounds;
  if (!desktop_.GetWindowRect(window, &bounds)) return target;
  target.window = window;
  target.bounds = bounds;
  // The optical fit uses the visible frame: GetWindowRect's invisible
  // resize borders would show a strip of desktop at the sides.
  if (!desktop_.DwmGetWindowAttribute(window, DWMWA_EXTENDED_FRAME_BOUNDS, &target.visible)) target.visible = bounds;
  target.workArea = monitorOf(window).RcWork;
  target.found = true;
  return target;
}

bool Stage::isCloaked(windowHandle window) {
  rect answer{};
  return desktop_.DwmGetWindowAttribute(window, DWMWA_CLOAKED, &answer) && answer.Left != 0;
}

bool Stage::isShellWindow(windowHandle window) {
  char16_t name[64];
  std::int32_t length = desktop_.GetClassNameW(window, name, 64);
  return length > 0 && isShellWindowClass(std::u16string_view(name, static_cast<std::size_t>(length)));
}

bool Stage::isCheckWindow(windowHandle window) {
  char16_t name[64];
  std::int32_t length = desktop_.GetClassNameW(window, name, 64);
  return length > 0 && std::u16string_view(name, static_cast<std::size_t>(length)) == kCheckWindowClass;
}

bool Stage::isWindowResizable(windowHandle window) {
  auto style = static_cast<std::uint32_t>(desktop_.GetWindowLongW(window, GWL_STYLE));
  return (style & (WS_THICKFRAME | WS_MAXIMIZEBOX)) != 0;
}

void Stage::toggle(const FitChoice& mode, bool mayResizeInstead) {
  StageConfig config = settings_.config();
  LiveStage live = record_.live();
  if (live.magActive && live.fitMode == mode) {
    restore();  // wherever the cursor is
    return;
  }

  StageTarget target = findTargetWindow();
  if (!target.found) return;
  desktop_.SetForegroundWindow(target.window);

  // A filter or a zoom magnifies a resized window over its stage, unless
  // there is no magnifier to do it (it was resized in its place).
  bool magnifyOver = !neutral(live.extraZoom, config.filter) && view_.magReady();
  if (tryNativeRestore(target, mode, magnifyOver)) return;
  if (config.engine != Engine::kOpticalStage && isWindowResizable(target.window) &&
      neutral(live.extraZoom, config.filter)) {
    stageNatively(target, mode, config);
  } else {
    stageOptically(target, mode, config.filter, kMagnifierUnavailable, mayResizeInstead ? &config : nullptr);
  }
}

void Stage::restore(bool asyncMoves) {
  bool wasOptical;
  {
    MutexLock lock(record_.mutex);
    wasOptical = record_.live_.magActive;
    record_.live_.magActive = false;
    record_.live_.viewShown = false;
    record_.live_.extraZoom = kMinZoom;
    // Queued with the stage switched off: no view composed while the stage
    // was on is pushed after it.
    if (wasOptical) view_.showUnmagnified(viewInputs());
  }
  feedback_.show("Restored");
  if (wasOptical) front_.opticalStageChanged();
  {
    SavedWindowsClaim claim(record_);
    // Each on its own: one that cannot be put back does not keep the others.
    // Each leaves the journal once its move back has returned: a stage of
    // another window while one hangs journals the windows still staged.
    // Posted moves return at once, and are journaled once for all.
    for (const auto& [window, saved] : claim.saved()) {
      putBack(window, saved, asyncMoves);
      claim.done(window);
      if (!asyncMoves) savedWindowsChanged();
    }
    if (asyncMoves && !claim.saved().empty()) savedWindowsChanged();
  }
  feedback_.cue("Restored");
}

void Stage::adjustZoom(bool reset, double step) {
  LiveStage live;
  {
    MutexLock lock(record_.mutex);
    LiveStage& l = record_.live_;
    l.extraZoom = reset ? kMinZoom : std::clamp(l.extraZoom + step, kMinZoom, kMaxZoom);
    live = l;
    // The new zoom is rendered at once.
    if (live.magActive) view_.refresh(viewInputs());
  }
  feedback_.show("Zoom " + zoomNumber(live.extraZoom) + "x");
  if (!live.magActive && live.extraZoom > kNeutralZoomLimit) {
    // Only a magnified stage zooms: no window is resized for a zoom.
    toggle(live.fitMode, /*mayResizeInstead=*/false);
    MutexLock lock(record_.mutex);
    if (!record_.live_.magActive) {
      record_.live_.extraZoom = kMinZoom;  // what it could not start said why
      return;
    }
  }
  feedback_.cue(zoomNumber(live.extraZoom) + " x");
}

void Stage::endLostStage(std::uint64_t stage) {
  LiveStage live = record_.live();
  if (live.magActive && live.opticalStages == stage) restore();
}

void Stage::pan(int dx, int dy) {
  if (record_.live().magActive) view_.pan(dx, dy);
}

void Stage::endOpticalStageForShutdown(bool evenWithNoStage) {
  MutexLock lock(record_.mutex);
  bool staged = record_.live_.magActive;
  record_.live_.magActive = false;  // no later frame finds the stage on
  record_.live_.viewShown = false;
  if (staged || evenWithNoStage) view_.showUnmagnified(viewInputs());
}

}  // namespace vistrel
