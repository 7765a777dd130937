#include "src/platform/tick_timer.h"

#include "src/platform/platform.h"
#include "src/platform/win_constants.h"

namespace vistrel {
namespace {

constexpr std::uint32_t kRaisedResolutionMs = 1;

}  // namespace

TickTimer::TickTimer() {
  Platform& os = platform();
  wakeEvent_ = os.CreateEventW(false, false);  // auto-reset: one wake ends one wait
  timer_ = os.CreateWaitableTimerExW(CREATE_WAITABLE_TIMER_HIGH_RESOLUTION);
  highResolution_ = timer_ != 0;
  if (!highResolution_) timer_ = os.CreateWaitableTimerExW(0);
}

TickTimer::~TickTimer() {
  setTicking(false);
  Platform& os = platform();
  if (timer_) os.CloseHandle(timer_);
  if (wakeEvent_) os.CloseHandle(wakeEvent_);
}

void TickTimer::wake() { platform().SetEvent(wakeEvent_); }

bool TickTimer::sleepFor(std::chrono::microseconds period) {
  Platform& os = platform();
  // Relative due times are negative, in 100 ns units. Setting the timer
  // also clears a signal left over from a wait that a wake ended first.
  os.SetWaitableTimer(timer_, -period.count() * 10);
  const waitHandle handles[] = {wakeEvent_, timer_};
  return wait(handles, 2) == WAIT_OBJECT_0;
}

void TickTimer::sleepUntilWoken() {
  const waitHandle handles[] = {wakeEvent_};
  wait(handles, 1);
}

std::uint32_t TickTimer::wait(const waitHandle* handles, std::uint32_t count) {
  Platform& os = platform();
  if (!pumpMessages_) return os.WaitForMultipleObjects(count, handles, INFINITE);
  for (;;) {
    std::uint32_t result = os.MsgWaitForMultipleObjects(count, handles, INFINITE, QS_ALLINPUT);
    if (result != WAIT_OBJECT_0 + count) return result;
    // Event hooks run inside the retrieval; anything else is dispatched.
    msg message;
    while (os.PeekMessageW(&message, 0, 0, 0, PM_REMOVE)) os.DispatchMessageW(message);
  }
}

void TickTimer::setTicking(bool ticking) {
  if (highResolution_ || ticking == resolutionRaised_) return;
  Platform& os = platform();
  if (ticking) {
    resolutionRaised_ = os.timeBeginPeriod(kRaisedResolutionMs) == TIMERR_NOERROR;
  } else {
    os.timeEndPeriod(kRaisedResolutionMs);
    resolutionRaised_ = false;
  }
}

}  // namespace vistrel
