#include "src/app/app.h"

namespace vistrel {
namespace {

// A worker waits a little for the next action before it ends, so a burst
// of actions does not start a thread for each.
constexpr std::chrono::seconds kWorkerLinger{2};

}  // namespace

App::App(const Os& os, OnDemandPool::ThreadStarter starter)
    : os_(os),
      settings_(os.system),
      log_(os.system, settings_),
      view_(os.magnifier, os.desktop, os.clock, os.shell),
      speech_(os.system, os.desktop, [this](const std::string& line) { log_.write(line); }),
      stage_(os.desktop, settings_, view_, speech_, status_, front_, log_),
      watcher_(
          os.desktop, os.clock, [this] { return settings_.config().DoubleTapCtrl; },
          [this] { stage_.toggle(stage_.live().fitMode); }),
      vision_(settings_, stage_, speech_, status_, watcher_),
      keys_(settings_, os.shell, front_),
      workers_(kMaxWorkers, kWorkerLinger, std::move(starter)),
      actions_(stage_, vision_, speech_, settings_, watcher_, front_, workers_),
      wheelZoom_(os.desktop, settings_, [this](Command command) { (void)actions_.dispatch(command); }) {
  view_.setSource([this] { return stage_.viewInputs(); });
  view_.setWheelListener([this](std::int32_t delta) { return wheelZoom_.onWheel(delta); });
  view_.setTargetLostListener(
      [this](std::uint64_t stage) { (void)actions_.inBackground([this, stage] { stage_.endLostStage(stage); }); });
}

App::~App() { shutdown(); }

void App::loadSettings() {
  settings_.load();
  stage_.setFitMode(settings_.config().FitMode);
  keys_.load();
}

void App::start() {
  loadSettings();
  view_.start();
  if (settings_.config().SpokenCues) speech_.warmUp();
}

void App::startWithoutViewThread() {
  loadSettings();
  view_.initializeOnThisThread();
}

void App::shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  watcher_.stop();
  workers_.stop(kShutdownWait);
  stage_.endOpticalStageForShutdown();
  view_.stop();
  speech_.stop(kShutdownWait);
  front_.attach(nullptr);
}

void App::displaysChanged(bool recolour) {
  view_.displaysChanged();
  if (recolour) view_.reapplyColorEffect();
}

StatusInputs App::statusInputs() {
  LiveStage live = stage_.live();
  StatusInputs inputs;
  inputs.config = settings_.config();
  inputs.extraZoom = live.extraZoom;
  inputs.fitMode = live.fitMode;
  inputs.lastMessage = status_.lastMessage();
  inputs.magActive = live.magActive;
  inputs.magReady = view_.magReady();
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
