/*
 * A standby thread sleeps until respond() or stop() signals an event; on a crash it runs the steps
 * and signals back to the failing thread. Without start() first, respond() returns false at once
 * and stop() does nothing.
 */
#include "src/app/stage/crash_responder.h"

#include "src/base/padded_digits.h"
#include "src/base/win_constants.h"

namespace vistrel {
namespace {

// The responder's wait is bounded too; it only looks again.
constexpr std::uint32_t kWaitSliceMilliseconds = 60000;

}  // namespace

void CrashResponder::start() {
  if (thread_.joinable()) return;
  crashed_ = clock_.CreateEventW(/*manualReset=*/true, false);
  stopped_ = clock_.CreateEventW(/*manualReset=*/true, false);
  done_ = clock_.CreateEventW(/*manualReset=*/true, false);
  thread_ = std::thread([this] { run(); });
}

bool CrashResponder::respond(std::uint32_t exceptionCode, std::chrono::milliseconds limit) {
  // The exchange lets one caller through; a second crash gets false without waiting.
  if (!thread_.joinable() || responding_.exchange(true)) return false;
  // Stored before the event is set, so the woken run() reads this crash's code.
  code_.store(exceptionCode);
  clock_.SetEvent(crashed_);
  return clock_.WaitForMultipleObjects(1, &done_, static_cast<std::uint32_t>(limit.count())) == WAIT_OBJECT_0;
}

void CrashResponder::run() {
  const waitHandle events[] = {crashed_, stopped_};
  std::uint32_t woken = WAIT_TIMEOUT;
  while (woken == WAIT_TIMEOUT) woken = clock_.WaitForMultipleObjects(2, events, kWaitSliceMilliseconds);
  // With both events set the lower index wins, so a crash is answered even during a stop.
  if (woken != WAIT_OBJECT_0) return;
  steps_.putBackWindows();
  bool neutral = steps_.neutralScreen(kNeutralScreenBudget);
  std::string code = "0x" + paddedHex(static_cast<unsigned>(code_.load()), 8, true);
  steps_.log("crash (" + code + "): the windows put back, the screen " +
             (neutral ? "unmagnified" : "not answering in time"));
  clock_.SetEvent(done_);
}

void CrashResponder::stop() {
  if (!thread_.joinable()) return;
  if (responding_.load()) {
    // The events stay open because run() still has to signal done_.
    thread_.detach();  // answering a crash, events and all: the process is ending
    return;
  }
  clock_.SetEvent(stopped_);
  thread_.join();
  for (waitHandle event : {crashed_, stopped_, done_}) clock_.CloseHandle(event);
}

}  // namespace vistrel
