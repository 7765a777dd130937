// The view wing (src/app/view/): what the magnified screen shows and when
// it moves. It owns the view thread and the magnifier, the pointer hook's
// thread, the caret locator's threads and the window and focus events the
// view wakes for, and turns wheel gestures into zoom steps. It calls the os
// interfaces and core's pure view composer, and reaches the settings wing
// only through src/app/settings/settings.h. It never calls the stage: the
// stage sends it what is on stage (ViewInputs) with its requests.
//
// The magnified view: one thread that owns the full-screen magnifier for the
// life of the program. It calls MagInitialize, makes every magnifier call
// (the magnifier accepts calls only from the thread that initialised it) and
// calls MagUninitialize last. What the view shows is decided by the
// ViewComposer from what this thread reads; the thread pushes it only when
// something moved it, and sleeps otherwise. It wakes for:
//   - the pointer: a low-level mouse hook, held while an optical stage is on;
//     one view change a display refresh at most (ViewPacer's rule);
//   - the caret and the focus (FocusSource), while the stage follows them;
//   - the staged window moving, changing size, minimised or closed, and the
//     input desktop switching (StageEvents);
//   - a display change, a command (a new stage, a zoom, a filter, a pan);
//   - each frame of a zoom glide, a refresh period apart;
//   - once a second while a stage is on, to set the pointer hook again if
//     Windows removed it, to push again a view the magnifier refused, and to
//     catch a window or caret move whose event never came.
// With no optical stage it sleeps until asked for something.
//
// Nothing else runs on the view thread, and it takes only its own lock, to
// take its mail and to answer, which no thread holds across a Windows call,
// a file or a process: a window that stops answering, a slow disk or a
// starting process never freezes the view.
//
// Other threads hand it requests and never wait for them. Requests apply in
// order; the stage sends each change of itself under its own lock, and its
// end comes with its reset in one step, so a view computed before the reset
// is pushed before it, and none computed after it finds the stage on: a
// restored screen stays unmagnified. Before start() and after stop()
// requests are dropped.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "src/app/view/focus_source.h"
#include "src/app/view/pointer_hook.h"
#include "src/app/view/stage_events.h"
#include "src/app/view/view_inputs.h"
#include "src/app/view/window_follower.h"
#include "src/base/bounded_call.h"
#include "src/base/mutex.h"
#include "src/base/win_types.h"
#include "src/core/follow.h"
#include "src/core/tick_schedule.h"
#include "src/core/transform.h"
#include "src/core/view_composer.h"
#include "src/os/clock.h"
#include "src/os/desktop.h"
#include "src/os/magnifier.h"
#include "src/os/shell.h"
#include "src/os/tick_timer.h"

namespace vistrel {

// How often a stage at rest wakes to look after its pointer hook and a
// refused view.
inline constexpr std::chrono::seconds kViewWatchPeriod{1};

class View {
 public:
  View(Magnifier& magnifier, Desktop& desktop, Clock& clock, Shell& shell);
  ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // Who answers the wheel while an optical stage is on (on the mouse hook's
  // thread, at once; true eats the turn); set once before start.
  void setWheelListener(std::function<bool(std::int32_t delta)> wheel) { wheel_ = std::move(wheel); }
  // Told, once, when the window of optical stage number `stage` has been
  // minimised or closed; it must not wait. Set once before start.
  void setTargetLostListener(std::function<void(std::uint64_t stage)> lost) {
    follower_.setLostListener(std::move(lost));
  }

  // Starts the view thread (if not yet) and waits for its MagInitialize;
  // returns whether the magnifier is ready.
  bool start() EXCLUDES(mutex_);
  // Applies what is queued (shutdown queues the unmagnified screen first),
  // calls MagUninitialize if the magnifier was ready and waits for the
  // thread to end. Later requests are dropped.
  void stop() EXCLUDES(mutex_);

  // Whether MagInitialize succeeded; false before start. Any thread.
  bool magReady() EXCLUDES(mutex_);

  // Requests; any thread, never waiting. Nothing is pushed while the
  // magnifier is not ready.
  void setColorEffect(const magColorEffect& effect) EXCLUDES(mutex_);
  // Factor 1 at 0, 0 and the identity matrix.
  void showUnmagnified() EXCLUDES(mutex_);
  // As showUnmagnified, and nothing magnifies the screen again, whatever the
  // stage: the process is ending (a crash).
  void showUnmagnifiedForGood() EXCLUDES(mutex_);
  // Recomputes and pushes the view of the stage last sent now, then follows
  // it while it is on.
  void refresh() EXCLUDES(mutex_);
  // As refresh(), then waits (at most `limit`) for that push and says
  // whether the magnifier took it (kTaken also with no view thread to ask).
  // A new stage checks that its first view is on screen.
  enum class Confirmation { kTaken, kRefused, kNoAnswer };
  Confirmation refreshAndConfirm(std::chrono::milliseconds limit) EXCLUDES(mutex_);
  // Told (on the view thread, once a stage) when the magnifier took the
  // first view of optical stage number `stage`, however late: a stage
  // whose first view found the magnifier busy is on screen from then. It
  // must not wait. Set once before start.
  void setFirstViewListener(std::function<void(std::uint64_t stage)> taken) { firstViewTaken_ = std::move(taken); }

  // The stage as it is now, which the view composes from; the stage sends
  // it with each change, under its own lock, so the view takes the changes
  // in the order they were made. Any thread, never waiting; kept before
  // start() too.
  void follow(const ViewInputs& stage) EXCLUDES(mutex_);
  // A new stage: follow(stage) and setColorEffect(effect) in one step.
  void setColorEffect(const magColorEffect& effect, const ViewInputs& stage) EXCLUDES(mutex_);
  // The end of a stage: follow(stage) and showUnmagnified() in one step, so
  // no pass takes the reset without the stage it leaves.
  void showUnmagnified(const ViewInputs& stage) EXCLUDES(mutex_);
  // A new zoom: follow(stage) and refresh() in one step.
  void refresh(const ViewInputs& stage) EXCLUDES(mutex_);

  // The pointer is moving to `to`: the view thread pushes a view for it as
  // soon as the display can show one. Any thread, never waiting.
  void pointerMoved(point to) EXCLUDES(mutex_);

  // The displays changed (a monitor added or removed, a resolution, scale
  // or work area): the stage's window is looked for on the monitors as they
  // are now, and the stage ends, as when its window closes, if it is on
  // none. Any thread, never waiting.
  void displaysChanged() EXCLUDES(mutex_);
  // Runs `task` on the view thread, the only one the magnifier answers,
  // after what was asked before it, and waits at most `limit` for it to end;
  // false when the magnifier is not ready or the task did not end in time.
  // Whatever the task uses must outlive it: it may still run after a false.
  // The self-check reads the magnifier back this way.
  bool runWithMagnifier(std::function<void(Magnifier&)> task, std::chrono::milliseconds limit) EXCLUDES(mutex_);
  // Shutdown: whoever waits in runWithMagnifier stops waiting, and no task
  // runs any more.
  void abandonTasks() EXCLUDES(mutex_);

  // Pushes the colour effect asked for last once more: the secure desktop
  // or a display change may have put another in its place. Any thread,
  // never waiting.
  void reapplyColorEffect() EXCLUDES(mutex_);

  // Moves an optical stage's view by an eighth of its size per step
  // (panTransform); the view then stays there until the pointer or the
  // caret moves. Any thread, never waiting.
  void pan(int dx, int dy) EXCLUDES(mutex_);

  // Told (on the view thread) of what the log should keep: the pointer hook
  // set again after Windows removed it. Set once before start.
  void setLogListener(std::function<void(const std::string&)> log) { log_ = std::move(log); }
  // Blocks until every request made so far has been applied and the thread
  // waits again. Tests only.
  void waitIdleForTesting() EXCLUDES(mutex_);
  // As waitIdleForTesting, for at most `limit`; true iff idle in time. The
  // end of a crash waits so, for the unmagnified screen to be pushed.
  bool waitIdleFor(std::chrono::milliseconds limit) EXCLUDES(mutex_);

 private:
  struct Request {
    bool reset = false;  // the unmagnified screen: factor 1 at 0, 0, then the effect
    magColorEffect effect;
  };
  // What other threads asked of the view thread and it has not yet taken;
  // each pass takes the whole of it at once.
  struct Mailbox {
    std::deque<Request> requests;  // in the order asked
    std::deque<std::function<void(Magnifier&)>> tasks;
    std::optional<ViewInputs> stage;  // the newest the stage sent
    bool refresh = false;
    bool confirm = false;  // a refresh whose push someone waits to hear of
    bool displaysChanged = false;
    std::optional<point> pointerTo;
    int panX = 0;  // steps asked for
    int panY = 0;
    // Whatever calls for a pass before the thread sleeps; a pointer move
    // does only while a stage is on.
    bool asksForAPass() const {
      return !requests.empty() || !tasks.empty() || stage || refresh || panX != 0 || panY != 0;
    }
  };

  // Queues a request; dropped before start() and after stop().
  void submit(const Request& request) REQUIRES(mutex_);
  // Wakes the thread for what was just put in its mailbox.
  void ring() REQUIRES(mutex_);
  void wake() EXCLUDES(mutex_);
  void apply(const Request& request);
  void run(std::promise<bool>& ready) EXCLUDES(mutex_);
  void loop(TickTimer& timer, bool magReady) EXCLUDES(mutex_);
  // Nothing in the mailbox and the thread asleep (or gone).
  bool idle() REQUIRES(mutex_);
  // The hooks an optical stage listens through, on while it is on.
  void listen(const ViewInputs* stage, TickTimer& timer);
  // The mouse hook is set while an optical stage is on, so the pointer's
  // moves wake the thread; it is never set while idle.
  void followPointer(bool on);
  // The display's refresh period (the compositor's, else 1/60 s).
  std::chrono::microseconds displayRefreshPeriod();
  // Reads the inputs and composes a frame; pushes it when it changed or
  // `force` (a command, the desktop back, a refused view).
  std::optional<Frame> composeAndPush(const ViewInputs& stage, std::optional<point> pointer, bool force);
  void push(const MagTransform& view);
  void panBy(const ViewInputs& stage, int dx, int dy);
  // Once a second while a stage is on: the hook set again if Windows
  // removed it (the pointer moved and the hook heard nothing).
  void watchPointerHook();
  // Once a second while a stage is on: whether the window moved or the
  // caret changed with no event heard.
  bool missedAnEvent(const ViewInputs& stage);

  Magnifier& magnifier_;
  Desktop& desktop_;
  Clock& clock_;
  Shell& shell_;
  std::function<bool(std::int32_t)> wheel_;
  std::function<void(const std::string&)> log_;
  std::function<void(std::uint64_t)> firstViewTaken_;
  // The magnifier's thread alone uses these, so they need no lock.
  ViewComposer composer_;
  FocusSource focus_;
  StageEvents events_;
  WindowFollower follower_;
  ViewInputs stage_;               // the stage as the view last took it
  std::optional<rect> focusArea_;  // the caret or focus last read
  bool lastPushAccepted_ = true;
  bool lastPushRefused_ = false;
  std::uint64_t shownStage_ = 0;
  std::uint64_t takenStage_ = 0;  // the last stage whose first view the magnifier took
  PointerHook pointer_;
  bool followingPointer_ = false;
  bool hookHeard_ = false;              // a move since the last look at the hook
  std::optional<point> cursorWatched_;  // where the pointer was at that look

  Mutex mutex_;
  CondVar idle_;
  Mailbox mailbox_ GUARDED_BY(mutex_);
  // States, not requests: a pass reads them as it takes its mail, and other
  // threads read them until the thread has ended.
  bool running_ GUARDED_BY(mutex_) = false;
  bool stopping_ GUARDED_BY(mutex_) = false;
  bool magReady_ GUARDED_BY(mutex_) = false;
  bool unmagnifiedForGood_ GUARDED_BY(mutex_) = false;
  bool tasksAbandoned_ GUARDED_BY(mutex_) = false;
  const std::shared_ptr<Shutdown> taskWaits_ = std::make_shared<Shutdown>();  // abandonTasks() ends them
  bool asleep_ GUARDED_BY(mutex_) = false;
  std::optional<magColorEffect> currentEffect_ GUARDED_BY(mutex_);
  std::optional<bool> confirmed_ GUARDED_BY(mutex_);
  TickTimer* timer_ GUARDED_BY(mutex_) = nullptr;
  std::thread thread_ GUARDED_BY(mutex_);
};

}  // namespace vistrel
