#include "src/app/view/pointer_hook.h"

#include <utility>

#include "src/base/win_constants.h"

namespace vistrel {

std::atomic<PointerHook*> PointerHook::active_{nullptr};

bool PointerHook::start(Listener listener) {
  stop();
  std::promise<bool> installed;
  std::future<bool> answer = installed.get_future();
  {
    MutexLock lock(mutex_);
    listener_ = std::move(listener);
    stopping_ = false;
    thread_ = std::thread([this, installed = std::move(installed)]() mutable { run(installed); });
  }
  bool ok = answer.get();
  if (!ok) stop();
  return ok;
}

void PointerHook::stop() {
  std::thread thread;
  {
    MutexLock lock(mutex_);
    stopping_ = true;
    thread = std::move(thread_);
    if (timer_) timer_->wake();
  }
  if (thread.joinable()) thread.join();
}

bool PointerHook::running() {
  MutexLock lock(mutex_);
  return thread_.joinable();
}

void PointerHook::run(std::promise<bool>& installed) {
  // Windows silently removes a low-level hook whose procedure answers later
  // than LowLevelHooksTimeout (LowLevelMouseProc, "Remarks"): the thread
  // runs ahead of the programs a busy machine is running.
  clock_.SetCurrentThreadPriority(THREAD_PRIORITY_ABOVE_NORMAL);
  TickTimer timer(clock_, &shell_, TickTimer::Kind::kWakeOnly);
  // The hook's procedure runs while the thread retrieves its messages, which
  // the timer's waits do.
  timer.setPumpMessages(true);
  active_.store(this);
  ScopedWindowsHook hook(desktop_, desktop_.SetWindowsHookExW(WH_MOUSE_LL, &PointerHook::procedure));
  {
    MutexLock lock(mutex_);
    timer_ = &timer;
  }
  installed.set_value(static_cast<bool>(hook));
  for (;;) {
    {
      MutexLock lock(mutex_);
      if (stopping_ || !hook) break;
    }
    timer.sleepUntilWoken();
  }
  hook.reset();  // on this thread, which set it
  PointerHook* self = this;
  active_.compare_exchange_strong(self, nullptr);
  MutexLock lock(mutex_);
  timer_ = nullptr;
}

std::intptr_t PointerHook::procedure(std::int32_t code, std::uintptr_t wParam, std::intptr_t lParam) {
  PointerHook* hook = active_.load();
  if (code == HC_ACTION && hook) {
    const Listener& listener = hook->listener_;
    const auto* event = reinterpret_cast<const msLlHookStruct*>(lParam);
    if (wParam == WM_MOUSEMOVE && listener.moved) {
      listener.moved(event->Pt);
    } else if (wParam == WM_MOUSEWHEEL && listener.wheel) {
      auto delta = static_cast<std::int16_t>(event->MouseData >> 16);
      if (listener.wheel(delta)) return 1;  // eaten: no program sees it
    }
  }
  return hook ? hook->desktop_.CallNextHookEx(code, wParam, lParam) : 0;
}

}  // namespace vistrel
