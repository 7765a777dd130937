#include "src/app/check/self_check.h"

#include <functional>
#include <memory>
#include <thread>

#include "src/app/settings/settings.h"
#include "src/base/mutex.h"
#include "src/core/stage_config.h"
#include "src/core/trim.h"

namespace vistrel {

// Shared by a run's waits: stop() ends them.
struct CheckStop {
  Mutex mutex;
  CondVar changed;
  bool stopping GUARDED_BY(mutex) = false;
};

namespace {

// One check on a thread of its own; shared with it, since it may outlive
// the wait.
struct Pending {
  std::string id;
  std::string title;
  std::chrono::milliseconds limit{};
  std::optional<std::vector<CheckResult>> results;  // under the run's CheckStop mutex
};

std::shared_ptr<Pending> start(const std::shared_ptr<CheckStop>& stop, std::string id, std::string title,
                               std::chrono::milliseconds limit, std::function<std::vector<CheckResult>()> check) {
  auto pending = std::make_shared<Pending>();
  pending->id = std::move(id);
  pending->title = std::move(title);
  pending->limit = limit;
  std::thread([stop, pending, check = std::move(check)] {
    std::vector<CheckResult> results = check();
    MutexLock lock(stop->mutex);
    pending->results = std::move(results);
    stop->changed.signalAll();
  }).detach();
  return pending;
}

std::vector<CheckResult> collect(CheckStop& stop, Pending& pending, std::chrono::steady_clock::time_point began) {
  MutexLock lock(stop.mutex);
  auto left =
      pending.limit - std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
  stop.changed.waitFor(stop.mutex, std::max(left, std::chrono::milliseconds(0)),
                       [&]() REQUIRES(stop.mutex) { return pending.results.has_value() || stop.stopping; });
  if (pending.results) return *pending.results;
  CheckResult late;
  late.id = pending.id;
  late.title = pending.title;
  late.state = CheckState::kFailed;
  late.sentence = "This check did not finish within " + std::to_string(pending.limit.count() / 1000) + " seconds.";
  late.advice = "Something on this PC did not answer; attach this report when you ask for help.";
  return {late};
}

}  // namespace

void SelfCheck::stop() {
  MutexLock lock(mutex_);
  if (!stop_) stop_ = std::make_shared<CheckStop>();
  MutexLock stopLock(stop_->mutex);
  stop_->stopping = true;
  stop_->changed.signalAll();
}

CheckReport SelfCheck::run(const CheckContext& context) {
  auto began = std::chrono::steady_clock::now();
  std::shared_ptr<CheckStop> stop;
  {
    MutexLock lock(mutex_);
    if (!stop_) stop_ = std::make_shared<CheckStop>();
    stop = stop_;
  }
  Os os = os_;
  // Each only reaches the OS, which lives as long as the process: one left
  // behind touches nothing of the program's.
  std::vector<std::shared_ptr<Pending>> pending;
  pending.push_back(start(stop, "windows", "Windows and displays", kQuickLimit,
                          [os, context] { return std::vector<CheckResult>{checkWindows(os, context)}; }));
  pending.push_back(
      start(stop, "nativeStage", "Native stage", kWindowLimit, [os] { return checkOwnWindow(os, kReadingLimit); }));
  pending.push_back(start(stop, "keys", "Keys", kQuickLimit,
                          [os, context] { return std::vector<CheckResult>{checkKeys(os, context)}; }));
  pending.push_back(start(stop, "speech", "Speech", kSpeechLimit,
                          [os] { return std::vector<CheckResult>{checkSpeech(os, kSpeechReadyLimit)}; }));
  pending.push_back(start(stop, "program", "Vistrel itself", kQuickLimit,
                          [os, context] { return std::vector<CheckResult>{checkProgram(os, context)}; }));

  // The magnifier answers only on the view thread, which bounds the wait
  // (and ends it at shutdown); this thread waits meanwhile.
  CheckResult magnifier = checkMagnifier(view_, context);

  CheckReport report;
  report.version = std::string("Vistrel ") + kVersion;
  long long now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  report.checked = trimWhiteSpace(utcStamp(now));
  for (std::size_t i = 0; i < pending.size(); ++i) {
    for (CheckResult& result : collect(*stop, *pending[i], began)) report.checks.push_back(std::move(result));
    if (i == 0) report.checks.push_back(magnifier);  // after the displays, before the stages
  }
  report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  return report;
}

}  // namespace vistrel
