#include "src/os/tick_timer.h"

#include "src/base/win_constants.h"

namespace vistrel {
namespace {

constexpr std::uint32_t kRaisedResolutionMs = 1;

}  // namespace

TickTimer::TickTimer(Clock& clock, Shell* pump, Kind kind) : clock_(clock), pump_(pump) {
  Clock& os = clock_;
  wakeEvent_ = ScopedWaitHandle(os, os.CreateEventW(false, false));  // auto-reset: one wake ends one wait
  if (kind == Kind::kWakeOnly) return;
  timer_ = ScopedWaitHandle(os, os.CreateWaitableTimerExW(CREATE_WAITABLE_TIMER_HIGH_RESOLUTION));
  highResolution_ = static_cast<bool>(timer_);
  if (!highResolution_) timer_ = ScopedWaitHandle(os, os.CreateWaitableTimerExW(0));
}

TickTimer::~TickTimer() { setTicking(false); }

void TickTimer::wake() { clock_.SetEvent(wakeEvent_.get()); }

bool TickTimer::sleepFor(std::chrono::microseconds period) {
  Clock& os = clock_;
  // Relative due times are negative, in 100 ns units. Setting the timer
  // also clears a signal left over from a wait that a wake ended first.
  os.SetWaitableTimer(timer_.get(), -period.count() * 10);
  const waitHandle handles[] = {wakeEvent_.get(), timer_.get()};
  return wait(handles, 2) == WAIT_OBJECT_0;
}

void TickTimer::sleepUntilWoken() {
  const waitHandle handles[] = {wakeEvent_.get()};
  wait(handles, 1);
}

std::uint32_t TickTimer::wait(const waitHandle* handles, std::uint32_t count) {
  Clock& os = clock_;
  if (!pumpMessages_ || !pump_) return os.WaitForMultipleObjects(count, handles, INFINITE);
  for (;;) {
    std::uint32_t result = os.MsgWaitForMultipleObjects(count, handles, INFINITE, QS_ALLINPUT);
    if (result != WAIT_OBJECT_0 + count) return result;
    // Event hooks run inside the retrieval; anything else is dispatched.
    msg message;
    while (pump_->PeekMessageW(&message, kNoWindow, 0, 0, PM_REMOVE)) pump_->DispatchMessageW(message);
  }
}

void TickTimer::setTicking(bool ticking) {
  if (highResolution_ || ticking == resolutionRaised_) return;
  Clock& os = clock_;
  if (ticking) {
    resolutionRaised_ = os.timeBeginPeriod(kRaisedResolutionMs) == TIMERR_NOERROR;
  } else {
    os.timeEndPeriod(kRaisedResolutionMs);
    resolutionRaised_ = false;
  }
}

}  // namespace vistrel
