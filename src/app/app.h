// The program's state and every thread it starts, built by an entry point
// (or a test) from its OS: the settings store, the stage, the view and its
// thread, the double-tap watcher, speech, the key bindings, the one action
// runner and its background workers. What faces people (src/ui) attaches
// itself as the Front.
//
// Threads, and who starts and stops them:
//   view thread       start() / shutdown(): owns the magnifier for the
//                     program's life
//   watcher thread    startWatcher() / shutdown(): only while the
//                     double-tap switch is on
//   action workers    on demand, for commands and API actions; shutdown()
//   speech workers    on demand, for cues; shutdown()
//   reader threads    on demand, for UI Automation's answers; each ends
//                     after a few idle seconds, one in a hung call is
//                     left to end on its own (src/app/speech/reader.h)
//   window thread, server threads: the ui's, stopped before shutdown().
//
// Shutdown, in this order: the watcher (no toggle can follow the reset), the
// reader (a worker waiting for its answer stops waiting), the action workers (what is under way finishes; one waiting
// for a window that stopped answering is left after a few seconds), the optical stage (the screen back to factor 1 and
// the identity matrix), the view thread (which applies that and calls MagUninitialize last), speech.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "src/app/actions.h"
#include "src/app/check/self_check.h"
#include "src/app/feedback.h"
#include "src/app/front.h"
#include "src/app/settings/diagnostic_log.h"
#include "src/app/settings/key_bindings.h"
#include "src/app/settings/settings_store.h"
#include "src/app/speech/reading.h"
#include "src/app/speech/speech.h"
#include "src/app/stage/crash_responder.h"
#include "src/app/stage/stage.h"
#include "src/app/stage/watcher.h"
#include "src/app/status_board.h"
#include "src/app/view/view.h"
#include "src/app/view/wheel_zoom.h"
#include "src/app/vision.h"
#include "src/base/mutex.h"
#include "src/base/on_demand_pool.h"
#include "src/core/status_codec.h"
#include "src/os/os.h"

namespace vistrel {

class App {
 public:
  // How long shutdown waits for work under way.
  static constexpr std::chrono::seconds kShutdownWait{5};
  // Commands and actions that may run side by side: each may be waiting
  // for a window of its own that stopped answering.
  static constexpr int kMaxWorkers = 8;

  explicit App(const Os& os, OnDemandPool::ThreadStarter starter = &OnDemandPool::startDetachedThread);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Start-up: reads the settings files and starts the view thread, waiting
  // for its MagInitialize. To run, it then owns the screen: it logs the
  // start, pushes the unmagnified screen and neutral colours (whatever a run
  // that crashed left there) and puts back the windows a run that did not
  // end left natively staged (stage.json). A report only reads the
  // settings: it touches neither the screen, the journal nor the log. A
  // report beside a running Vistrel does not even start the magnifier: the
  // full-screen magnifier is the screen's, not a process's
  // ("MagSetFullscreenTransform", "MagUninitialize" on learn.microsoft.com),
  // so a second program's calls may reach the running one's view and the
  // colours it shows.
  enum class Purpose { kRun, kReport, kReportBesideRunning };
  void start(Purpose purpose = Purpose::kRun);
  // A run that found no settings file: the control page opens once, with
  // its welcome (view.json's "welcome", until "Got it"), and the settings
  // are written so that the next start is silent.
  bool firstRun() const { return firstRun_; }
  // The settings and the view thread, and nothing else of start() (tests,
  // benchmarks).
  void startViewForTesting();
  // Run mode: the watcher follows the double-tap switch from now on.
  void startWatcher() { watcher_.start(); }
  // Reads the settings files into the store, the live stage's mode and the
  // key bindings (start() does it first).
  void loadSettings();
  void attachFront(Front* front) { front_.attach(front); }
  // Stops and joins every thread the App started, in the order above,
  // waiting at most `budget` in all for work under way. Idempotent.
  void shutdown(std::chrono::milliseconds budget = kShutdownWait);
  // The Windows session ends (WM_ENDSESSION): the windows are put back
  // with moves posted to their threads and the screen unmagnified, and
  // everything stops within kSessionEndWait.
  static constexpr std::chrono::seconds kSessionEndWait{1};
  void endForSession();
  // Starts the thread that answers a crash (src/app/stage/crash_responder.h).
  void armCrashResponder() { crash_.start(); }
  // After a crash, on the failing thread: has the responder put the
  // natively staged windows back, the screen unmagnified and the crash
  // logged, waiting at most `limit` (a lock the failing thread held must
  // not hold the process forever). True iff it all finished in time.
  bool putBackAfterCrash(std::uint32_t exceptionCode, std::chrono::milliseconds limit) {
    return crash_.respond(exceptionCode, limit);
  }

  const Os& os() const { return os_; }
  SettingsStore& settings() { return settings_; }
  StatusBoard& status() { return status_; }
  View& view() { return view_; }
  Speech& speech() { return speech_; }
  Reading& reading() { return reading_; }
  DiagnosticLog& log() { return log_; }
  Stage& stage() { return stage_; }
  Watcher& watcher() { return watcher_; }
  Vision& vision() { return vision_; }
  KeyBindings& keys() { return keys_; }
  Actions& actions() { return actions_; }
  bool magReady() { return view_.magReady(); }

  // The displays changed: an optical stage looks for its window's monitor
  // again; with recolour (a resolution or monitor change, after which the
  // screen's colour effect may have been reset) the colour filter is pushed
  // again. Any thread, never waiting.
  void displaysChanged(bool recolour);
  // The session was unlocked: the secure desktop may have reset the colour
  // effect, so the filter is pushed again.
  void sessionUnlocked() { view_.reapplyColorEffect(); }

  // "Check this PC": every check, at most about 12 s, from the running
  // program (its tray, its page) or a report run (-check). The report is
  // kept in check.json, and while it finds a main feature unusable the
  // status line and the tray tip say so. A check asked for while one runs
  // waits for that one and gets its report.
  CheckReport checkThisPc(bool inRunningProgram, bool anotherVistrelRuns = false) EXCLUDES(statusMutex_);
  // check.json as the last check wrote it; empty when there is none.
  std::string lastCheckReport();

  // The status as the API and the report show it, copied now as one
  // snapshot: with the stage held still (Stage::holdStill), then, under
  // their own locks taken inside the stage's, the message before the
  // settings. Every command changes the stage or the settings first and
  // says its message after, and an optical stage comes on screen (magActive)
  // together with its message under the stage's lock; so a copy may show a
  // change whose message is still to come, but never a message beside a
  // stage or settings from before it, nor a stage on screen beside the
  // message from before it.
  StatusInputs statusInputs();
  // GET /api/status: the encoded status, reused while nothing in it changed
  // (the page polls it, and most polls find nothing new).
  std::string statusReplyBody() EXCLUDES(statusMutex_);

  // Tests: waits until every command, action and cue posted so far is done.
  void waitIdleForTesting();

 private:
  // Each natively staged window put back, its move posted to its thread.
  void putBackForCrash();
  // statusInputs' copy, with the stage's lock held.
  StatusInputs statusWhileStill(const LiveStage& live, const std::map<windowHandle, SavedWindow>& savedWindows);
  Os os_;
  FrontRelay front_;
  SettingsStore settings_;
  DiagnosticLog log_;
  StatusBoard status_;
  View view_;
  Speech speech_;
  Reading reading_;
  SelfCheck selfCheck_;
  CrashResponder crash_;
  Feedback feedback_;
  Stage stage_;
  Watcher watcher_;
  Vision vision_;
  KeyBindings keys_;
  OnDemandPool workers_;
  Actions actions_;
  WheelZoom wheelZoom_;
  bool shutDown_ = false;
  bool ownsScreen_ = false;  // a run, not a report: the screen is put back at the end
  bool firstRun_ = false;

  void putBackJournaledWindows();
  // No settings file yet: the studio profile's settings, a smooth zoom only
  // where Windows shows animations, and the page's welcome.
  void startFirstRun();

  Mutex statusMutex_;
  std::optional<StatusInputs> statusInputs_ GUARDED_BY(statusMutex_);
  std::string statusBody_ GUARDED_BY(statusMutex_);
  std::string checkProblem_ GUARDED_BY(statusMutex_);
  // One check at a time; never held while a check runs.
  Mutex checkMutex_;
  CondVar checkDone_;
  bool checking_ GUARDED_BY(checkMutex_) = false;
  std::optional<CheckReport> lastCheck_ GUARDED_BY(checkMutex_);
};

}  // namespace vistrel
