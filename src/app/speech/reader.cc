#include "src/app/speech/reader.h"

#include <memory>

namespace vistrel {

Reader::Reader(Desktop& desktop, std::chrono::milliseconds answerLimit)
    : desktop_(desktop),
      worker_({.answerLimit = answerLimit, .maxLeftBehind = kMaxLeftBehind, .linger = kLinger, .stopWait = kStopWait}) {
}

Reader::Answer Reader::read(AccessibleRead what, point at, std::int32_t limit) {
  // The call's own: a call left behind writes it after this wait is over.
  auto answer = std::make_shared<Answer>();
  Outcome outcome = worker_.ask([&desktop = desktop_, answer, what, at, limit] {
    answer->found = desktop.readAccessible(what, at, limit, &answer->reading);
  });
  if (outcome != Outcome::kAnswered) return Answer{outcome, false, {}};
  answer->outcome = Outcome::kAnswered;
  return *answer;
}

}  // namespace vistrel
