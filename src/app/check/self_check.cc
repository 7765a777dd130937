#include "src/app/check/self_check.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/app/settings/settings.h"
#include "src/core/stage_config.h"
#include "src/core/trim.h"

namespace vistrel {

namespace {

// One check on a thread of its own, which may outlive the wait.
struct Pending {
  std::string id;
  std::string title;
  std::chrono::milliseconds limit{};
  BoundedCall<std::vector<CheckResult>> call;
};

Pending start(const std::shared_ptr<Shutdown>& shutdown, std::string id, std::string title,
              std::chrono::milliseconds limit, std::function<std::vector<CheckResult>()> check) {
  return Pending{std::move(id), std::move(title), limit,
                 BoundedCall<std::vector<CheckResult>>::start(std::move(check), shutdown)};
}

std::vector<CheckResult> collect(const Pending& pending, std::chrono::steady_clock::time_point began) {
  if (auto results = pending.call.waitUntil(began + pending.limit)) return *results;
  CheckResult late;
  late.id = pending.id;
  late.title = pending.title;
  late.state = CheckState::kFailed;
  late.sentence = "This check did not finish within " + std::to_string(pending.limit.count() / 1000) + " seconds.";
  late.advice = "Something on this PC did not answer; attach this report when you ask for help.";
  return {late};
}

}  // namespace

CheckReport SelfCheck::run(const CheckContext& context) {
  auto began = std::chrono::steady_clock::now();
  Os os = os_;
  // Each only reaches the OS, which lives as long as the process: one left
  // behind touches nothing of the program's.
  std::vector<Pending> pending;
  pending.push_back(start(shutdown_, "windows", "Windows and displays", kQuickLimit,
                          [os, context] { return std::vector<CheckResult>{checkWindows(os, context)}; }));
  pending.push_back(start(shutdown_, "nativeStage", "Native stage", kWindowLimit,
                          [os] { return checkOwnWindow(os, kReadingLimit); }));
  pending.push_back(start(shutdown_, "keys", "Keys", kQuickLimit,
                          [os, context] { return std::vector<CheckResult>{checkKeys(os, context)}; }));
  pending.push_back(start(shutdown_, "speech", "Speech", kSpeechLimit,
                          [os] { return std::vector<CheckResult>{checkSpeech(os, kSpeechReadyLimit)}; }));
  pending.push_back(start(shutdown_, "program", "Vistrel itself", kQuickLimit,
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
    for (CheckResult& result : collect(pending[i], began)) report.checks.push_back(std::move(result));
    if (i == 0) report.checks.push_back(magnifier);  // after the displays, before the stages
  }
  report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  return report;
}

}  // namespace vistrel
