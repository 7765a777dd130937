#include "src/ui/control/http/owner_gate.h"

#include <memory>
#include <utility>

namespace vistrel {

void OwnerGate::check(const LoopbackConnection& connection, Verdict verdict) {
  waiting_.push_back(connection);
  verdicts_.push_back(std::move(verdict));
  if (!asking_) askForWaiting();
}

void OwnerGate::askForWaiting() {
  asking_ = true;
  auto verdicts = std::make_shared<std::vector<Verdict>>(std::move(verdicts_));
  std::vector<LoopbackConnection> batch = std::move(waiting_);
  verdicts_.clear();
  waiting_.clear();
  bool started = elsewhere_([this, verdicts, batch = std::move(batch)] {
    std::vector<bool> answers;
    try {
      answers = ask_(batch);
    } catch (...) {  // out of memory, say: the batch is refused, and the gate goes on
    }
    here_([this, verdicts, answers = std::move(answers)] { answered(*verdicts, answers); });
  });
  if (!started) answered(*verdicts, {});
}

void OwnerGate::answered(const std::vector<Verdict>& verdicts, const std::vector<bool>& answers) {
  asking_ = false;
  // Those that arrived meanwhile are asked for at once, before any verdict
  // runs (a verdict may close its connection, and a new one take its place).
  if (!waiting_.empty()) askForWaiting();
  for (std::size_t i = 0; i < verdicts.size(); ++i) verdicts[i](i < answers.size() && answers[i]);
}

}  // namespace vistrel
