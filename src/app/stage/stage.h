// The stage wing (src/app/stage/): which windows are on stage and putting
// them back. It owns the stage records, the claims on windows being moved,
// the stage journal on disk, the double-tap watcher's thread and the crash
// responder's thread; every other operation runs on its caller's thread.
// It asks the view wing (src/app/view/view.h) for what to show, sending it
// the stage with each change (ViewInputs), and the settings wing
// (src/app/settings/settings.h) for what to do.
//
// The stage latch: toggle puts the window under the cursor on stage,
// natively (resized to its monitor's work area) or optically (magnified to
// fill its monitor), or takes the stage down; restore ends every stage;
// adjustZoom changes the user zoom. Every operation runs on any thread with
// no lock held, and may wait for the window it moves (window_claims.h).
#pragma once

#include <chrono>

#include <functional>
#include <map>
#include <string>

#include "src/app/feedback.h"
#include "src/app/front.h"
#include "src/app/settings/settings.h"
#include "src/app/stage/stage_record.h"
#include "src/app/view/view.h"
#include "src/base/win_types.h"
#include "src/os/desktop.h"

namespace vistrel {

struct StageTarget {
  windowHandle window{};
  rect bounds;    // GetWindowRect
  rect visible;   // the visible frame where the compositor gives it, else bounds
  rect workArea;  // of the window's monitor
  bool found = false;
};

class Stage {
 public:
  static constexpr const char* kMagnifierUnavailable = "Magnifier unavailable";
  static constexpr const char* kResizedInstead = "Magnifier unavailable: resized instead";
  static constexpr const char* kCouldNotResize = "Could not resize this window";
  static constexpr const char* kCouldNotSave = "Could not save the stage, so the window was left as it is";
  // How long a new optical stage waits for its first view to be on screen.
  static constexpr std::chrono::seconds kFirstViewWait{1};

  Stage(Desktop& desktop, SettingsStore& settings, View& view, Feedback& feedback, Front& front, DiagnosticLog& log)
      : desktop_(desktop), settings_(settings), view_(view), feedback_(feedback), front_(front), log_(log) {}

  // Told, with no lock held, whenever the natively staged windows changed
  // (the stage journal keeps them on disk); answers whether they are on
  // disk now. Set once before use.
  void setSavedWindowsListener(std::function<bool()> changed) { savedChanged_ = std::move(changed); }

  // Where the magnifier cannot serve (missing, or another magnifier holds
  // the screen), a window that can be resized is resized instead, and that
  // is said.
  void toggle(const FitChoice& mode) { toggle(mode, /*mayResizeInstead=*/true); }
  // With asyncMoves, each window's move is posted to its thread
  // (SWP_ASYNCWINDOWPOS): the session's end and a crash wait on no window.
  void restore(bool asyncMoves = false);
  // Adds step to the user zoom within 1 to 12 (or resets it to 1), reports
  // it, and re-renders the optical stage or, raised with none on, starts one.
  // The zoom belongs to a magnified stage: one that could not start one
  // goes back to 1, so no later stage finds it raised.
  void adjustZoom(bool reset, double step);
  // The window of optical stage number `stage` was minimised or closed: the
  // stage ends as a restore does, if it is still the one on.
  void endLostStage(std::uint64_t stage);
  // Pans an optical stage's view (View::pan); nothing without one.
  void pan(int dx, int dy);

  // The top-level window under the cursor, or the foreground window when the
  // cursor is over nothing, over the program's own hidden window, over the
  // desktop or a taskbar, over a minimised window or over the check's own
  // window.
  StageTarget findTargetWindow();
  // True iff the window has WS_THICKFRAME or WS_MAXIMIZEBOX.
  bool isWindowResizable(windowHandle window);
  bool isShellWindow(windowHandle window);
  // "Check this PC"'s own window, of this Vistrel or another.
  bool isCheckWindow(windowHandle window);

  LiveStage live() { return record_.live(); }
  // Hands `read` the live stage and the saved windows with the stage's lock
  // held: what else `read` copies, under locks that come after the stage's
  // (the settings', the status board's, the view's) and never across a
  // wait, is read while the stage cannot change.
  using StillReader = std::function<void(const LiveStage& live, const std::map<windowHandle, SavedWindow>& saved)>;
  void holdStill(const StillReader& read) EXCLUDES(record_.mutex);
  // The magnifier took the first view of optical stage number `stage`
  // (View::setFirstViewListener): if it is still on, it is on screen now,
  // and said to be. Any thread, no lock held.
  void firstViewTaken(std::uint64_t stage) EXCLUDES(record_.mutex);
  std::map<windowHandle, rect> savedRects() EXCLUDES(record_.mutex);
  std::map<windowHandle, SavedWindow> savedWindows() EXCLUDES(record_.mutex);
  // Puts one saved window back, if its handle still names the window that
  // was saved (else it is left alone); true iff it was moved or needed no
  // move. Any thread, no lock held.
  bool putBack(windowHandle window, const SavedWindow& saved, bool async = false);
  // Start-up: the live mode from the settings file.
  void setFitMode(const FitChoice& mode) EXCLUDES(record_.mutex);
  // The view's switches in the settings changed: the view takes them now.
  void viewSettingsChanged() EXCLUDES(record_.mutex);
  // Shutdown: ends the optical stage and puts the screen back to factor 1
  // and the identity matrix (the magnifier keeps its last view after the
  // program is gone); with evenWithNoStage, also when none is on (a filter
  // chosen with no stage is on screen too). Natively resized windows stay as
  // they are.
  void endOpticalStageForShutdown(bool evenWithNoStage = false);
  // Tests: sets the user zoom as a key press would leave it / the whole live
  // stage.
  void setZoomForTesting(double zoom) EXCLUDES(record_.mutex);
  void setLiveForTesting(const LiveStage& live) EXCLUDES(record_.mutex);

 private:
  void toggle(const FitChoice& mode, bool mayResizeInstead);
  // Puts back the target if it was resized in this mode, unless
  // magnifyOver: a filter or a zoom is then to be magnified over its stage.
  bool tryNativeRestore(const StageTarget& target, const FitChoice& mode, bool magnifyOver);
  // insteadOfMagnifier: asked for as a magnified stage the magnifier could
  // not make; said so, and a resize that fails says the magnifier failed.
  void stageNatively(const StageTarget& target, const FitChoice& mode, const StageConfig& config,
                     bool insteadOfMagnifier = false);
  // Records the window's entry, journals it and only then moves the window
  // to its staged rectangle; an entry whose move did not happen is undone.
  enum class NativeOutcome { kMoved, kRefused, kNotJournaled };
  NativeOutcome moveJournaled(windowHandle window, const SavedWindow& entry);
  // The text said and spoken when there is no magnifier to stage with.
  // With resizeInstead, a window the magnifier cannot serve (missing, or
  // refusing the view) is resized instead where it can be.
  void stageOptically(const StageTarget& target, const FitChoice& mode, const FilterChoice& filter,
                      const char* unavailable = kMagnifierUnavailable, const StageConfig* resizeInstead = nullptr);
  // Resizes the window instead with resizeInstead, where it can be resized
  // (or puts back one resized so before); otherwise says `unavailable`.
  void magnifierCannotServe(const StageTarget& target, const FitChoice& mode, const char* unavailable,
                            const StageConfig* resizeInstead);
  // Marks optical stage number `stage` shown and says so at the same
  // instant, if that stage is still on and not yet shown; true iff it did.
  bool markShown(std::uint64_t stage) EXCLUDES(record_.mutex);
  monitorInfo monitorOf(windowHandle window);
  bool moveWindow(windowHandle window, const rect& to, std::uint32_t flags);
  bool isMinimised(windowHandle window);
  bool isCloaked(windowHandle window);
  bool sameWindow(windowHandle window, const SavedWindow& saved);
  // putBack once the window is known to be the one saved.
  bool moveBack(windowHandle window, const SavedWindow& saved, bool async = false);
  // The saved rectangle, moved onto the nearest monitor's work area when it
  // meets none (a monitor unplugged, a resolution lowered since).
  rect onAVisibleMonitor(const rect& saved);
  bool savedWindowsChanged() { return !savedChanged_ || savedChanged_(); }
  // What the view composes from: the live stage and the view's switches.
  ViewInputs viewInputs() REQUIRES(record_.mutex);
  // While an optical stage is on, each change of it is sent to the view
  // under the stage's lock: the view takes the changes in the order they
  // were made, and none after the end of the stage, which comes with its
  // reset (View::showUnmagnified).
  void tellView() REQUIRES(record_.mutex);

  Desktop& desktop_;
  SettingsStore& settings_;
  View& view_;
  Feedback& feedback_;
  Front& front_;
  DiagnosticLog& log_;
  std::function<bool()> savedChanged_;
  StageRecord record_;
};

}  // namespace vistrel
