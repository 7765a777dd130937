#include "src/app/app.h"

#include <algorithm>
#include <memory>
#include <thread>

#include "src/base/win_constants.h"
#include "src/core/native_fit.h"
#include "src/core/settings_codec.h"

namespace vistrel {
namespace {

// A worker waits a little for the next action before it ends, so a burst
// of actions does not start a thread for each.
constexpr std::chrono::seconds kWorkerLinger{2};
constexpr const char* kSpeechBlocked = "Spoken cues are blocked by this computer's script policy";

}  // namespace

App::App(const Os& os, OnDemandPool::ThreadStarter starter)
    : os_(os),
      settings_(os.system),
      log_(os.system, settings_),
      view_(os.magnifier, os.desktop, os.clock, os.shell),
      speech_(
          os.system, [this](const std::string& line) { log_.write(line); }, [this] { status_.say(kSpeechBlocked); }),
      reading_(os.desktop, speech_),
      selfCheck_(os, view_),
      crash_(os.clock, CrashResponder::Steps{[this] { putBackForCrash(); },
                                             [this](std::chrono::milliseconds budget) {
                                               view_.showUnmagnifiedForGood();
                                               return view_.waitIdleFor(budget);
                                             },
                                             [this](const std::string& line) {
                                               log_.write(line);
                                               log_.flush();
                                             }}),
      feedback_(status_, speech_, settings_),
      stage_(os.desktop, settings_, view_, feedback_, front_, log_),
      watcher_(
          os.desktop, os.clock, [this] { return settings_.config().doubleTapCtrl; },
          [this] { stage_.toggle(stage_.live().fitMode); }),
      vision_(settings_, stage_, view_, feedback_, watcher_),
      keys_(settings_, os.shell, front_),
      workers_(kMaxWorkers, kWorkerLinger, std::move(starter)),
      actions_(stage_, vision_, speech_, reading_, settings_, watcher_, front_, workers_),
      wheelZoom_(os.desktop, settings_, [this](Command command) { (void)actions_.dispatch(command); }) {
  status_.setListener([this] { front_.statusChanged(); });
  actions_.setCheckRunner([this] { checkThisPc(/*inRunningProgram=*/true); });
  view_.setWheelListener([this](std::int32_t delta) { return wheelZoom_.onWheel(delta); });
  settings_.setNoteListener([this](const std::string& line) { log_.write(line); });
  settings_.setViewListener([this] { stage_.viewSettingsChanged(); });
  // Written before a resize and after every change: a crash or a kill never
  // leaves a resized window that the next start does not know of. What is
  // on stage changed too, and a put-back's message comes before its windows
  // are gone: the front hears of it again here.
  stage_.setSavedWindowsListener([this] {
    bool journaled = settings_.saveStageJournal([this] { return stage_.savedWindows(); });
    front_.statusChanged();
    return journaled;
  });
  // A worker writes it: the view thread never waits for the disk.
  view_.setLogListener(
      [this](const std::string& line) { (void)actions_.inBackground([this, line] { log_.write(line); }); });
  view_.setFirstViewListener(
      [this](std::uint64_t stage) { (void)actions_.inBackground([this, stage] { stage_.firstViewTaken(stage); }); });
  view_.setTargetLostListener(
      [this](std::uint64_t stage) { (void)actions_.inBackground([this, stage] { stage_.endLostStage(stage); }); });
}

App::~App() { shutdown(); }

void App::loadSettings() {
  settings_.load();
  // A kept report that found a main feature unusable is told of until the
  // next check.
  std::string kept = lastCheckReport();
  std::optional<std::vector<Feature>> features = unusableFeaturesIn(kept);
  std::optional<std::string> problem = features ? unusableFeatureSentence(*features) : std::nullopt;
  {
    MutexLock lock(statusMutex_);
    checkProblem_ = problem.value_or("");
  }
  stage_.setFitMode(settings_.config().fitMode);
  speech_.setVoice(settings_.view().voice);
  keys_.load();
}

void App::start(Purpose purpose) {
  loadSettings();
  if (purpose == Purpose::kReportBesideRunning) return;
  bool magReady = view_.start();
  if (purpose == Purpose::kReport) return;
  ownsScreen_ = true;
  log_.write(std::string("start: Vistrel ") + kVersion + (magReady ? "" : " (no full-screen magnifier)"));
  view_.showUnmagnified();
  putBackJournaledWindows();
  if (!settings_.configFound()) startFirstRun();
  if (settings_.config().spokenCues) speech_.warmUp();
  log_.flush();
}

void App::startFirstRun() {
  firstRun_ = true;
  log_.write("first start: the control page opens with a welcome");
  // The studio profile as it stands: a stage resizes the window where it
  // can, which changes no colours and leaves the rest of the screen
  // readable; the low-vision profile is one command away.
  settings_.updateConfig([](StageConfig& c) {
    c.lowVisionProfile = false;
    c.engine = Engine::kSmartHybrid;
  });
  // Someone who turned off "Show animations in Windows" gets no zoom glide.
  bool animations = os_.system.SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION).value_or(true);
  settings_.updateView([animations](ViewSettings& v) {
    v.welcome = true;
    v.smoothZoom = animations;
  });
  settings_.saveConfig();
}

void App::putBackJournaledWindows() {
  std::optional<std::map<windowHandle, SavedWindow>> journal = settings_.readStageJournal();
  if (!journal) return;
  for (const auto& [window, saved] : *journal) {
    // A rectangle no window can have (written by hand, or by something
    // else) is never handed to SetWindowPos.
    if (!plausibleWindowRect(saved.original)) {
      log_.write("a window in stage.json was left as it is (its saved rectangle is not a window's)");
      continue;
    }
    // Only a window still as its stage left it (or as the stage before, for
    // a run killed while a new stage moved it): one moved since, closed, or
    // whose handle now names another window stays where it is.
    rect now;
    bool asStaged = os_.desktop.GetWindowRect(window, &now) &&
                    (now == saved.staged || (saved.stagedBefore && now == *saved.stagedBefore));
    if (asStaged && stage_.putBack(window, saved)) {
      log_.write("a window a run before left resized was put back (from stage.json)");
    } else {
      log_.write("a window in stage.json was left as it is (closed, moved since, or its handle reused)");
    }
  }
  settings_.saveStageJournal([] { return std::map<windowHandle, SavedWindow>{}; });
}

void App::startViewForTesting() {
  loadSettings();
  view_.start();
}

void App::shutdown(std::chrono::milliseconds budget) {
  if (shutDown_) return;
  shutDown_ = true;
  auto deadline = std::chrono::steady_clock::now() + budget;
  auto left = [deadline] {
    return std::max(std::chrono::milliseconds(0),
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
  };
  watcher_.stop();
  reading_.shutdown();  // a worker waiting for UI Automation's answer goes on at once
  selfCheck_.stop();    // and one waiting for a check
  view_.abandonTasks();
  workers_.stop(left());
  // A run leaves neutral colours even with no stage on; a report leaves the
  // screen to the program that runs.
  stage_.endOpticalStageForShutdown(ownsScreen_);
  view_.stop();
  speech_.stop(left());
  crash_.stop();
  front_.attach(nullptr);
  if (ownsScreen_) {
    log_.write("stop");
    log_.flush();
  }
}

void App::endForSession() {
  log_.write("the Windows session is ending");
  stage_.restore(/*asyncMoves=*/true);
  shutdown(kSessionEndWait);
}

void App::putBackForCrash() {
  // Posted to each window's thread: one that stopped answering holds none
  // of the others.
  for (const auto& [window, saved] : stage_.savedWindows()) stage_.putBack(window, saved, /*async=*/true);
}

void App::displaysChanged(bool recolour) {
  view_.displaysChanged();
  if (recolour) view_.reapplyColorEffect();
}

CheckReport App::checkThisPc(bool inRunningProgram, bool anotherVistrelRuns) {
  {
    MutexLock lock(checkMutex_);
    if (checking_) {
      checkDone_.wait(checkMutex_, [this]() REQUIRES(checkMutex_) { return !checking_; });
      if (lastCheck_) return *lastCheck_;
    }
    checking_ = true;
  }
  CheckContext context;
  context.inRunningProgram = inRunningProgram;
  context.anotherVistrelRuns = anotherVistrelRuns;
  context.opticalStageOn = stage_.live().magActive;
  context.keys = keys_.boundKeys();
  context.checkFile = settings_.pathBesideConfig("check.json");
  context.settingsFolder = parentDirectory(settings_.configPath(), os_.system.pathSeparator());
  CheckReport report = selfCheck_.run(context);
  os_.system.replaceFileAtomically(context.checkFile, encodeCheckReport(report));
  std::size_t failed = 0, warnings = 0;
  for (const CheckResult& check : report.checks) {
    failed += check.state == CheckState::kFailed;
    warnings += check.state == CheckState::kWarning;
  }
  log_.write("check this PC: " + std::to_string(failed) + " failed, " + std::to_string(warnings) + " with a warning");
  {
    MutexLock lock(statusMutex_);
    checkProblem_ = unusableFeatureSentence(report).value_or("");
  }
  front_.statusChanged();
  MutexLock lock(checkMutex_);
  checking_ = false;
  lastCheck_ = report;
  checkDone_.signalAll();
  return report;
}

std::string App::lastCheckReport() {
  std::string text;
  if (!os_.system.readFile(settings_.pathBesideConfig("check.json"), &text)) return "";
  return text;
}

StatusInputs App::statusInputs() {
  StatusInputs inputs;
  stage_.holdStill([&](const LiveStage& live, const std::map<windowHandle, SavedWindow>& savedWindows) {
    inputs = statusWhileStill(live, savedWindows);
  });
  return inputs;
}

StatusInputs App::statusWhileStill(const LiveStage& live, const std::map<windowHandle, SavedWindow>& savedWindows) {
  StatusInputs inputs;
  inputs.lastMessage = status_.lastMessage();  // before the settings it may tell of
  inputs.config = settings_.config();
  inputs.extraZoom = live.extraZoom;
  inputs.fitMode = live.fitMode;
  inputs.magActive = live.magActive && live.viewShown;
  inputs.magReady = view_.magReady();
  {
    MutexLock lock(statusMutex_);
    inputs.checkProblem = checkProblem_;
  }
  inputs.unsavedSettings = settings_.unsavedFiles();
  for (const auto& [window, saved] : savedWindows) {
    if (saved.maximized) continue;  // left as it was: nothing on stage
    ++(saved.mode == FitMode::kFitHorizontalWidth ? inputs.nativeFitWidth : inputs.nativeFitScreen);
  }
  return inputs;
}

std::string App::statusReplyBody() {
  StatusInputs inputs = statusInputs();
  {
    MutexLock lock(statusMutex_);
    if (statusInputs_ == inputs) return statusBody_;
  }
  std::string body = encodeStatus(inputs);
  MutexLock lock(statusMutex_);
  statusInputs_ = std::move(inputs);
  statusBody_ = body;
  return body;
}

void App::waitIdleForTesting() {
  workers_.waitForTasks();
  speech_.waitIdleForTesting();
}

}  // namespace vistrel
