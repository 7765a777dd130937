#include "src/app/view/stage_events.h"

#include "src/base/win_constants.h"

namespace vistrel {
namespace {

// The listener whose hooks run on this thread: a hook procedure is a plain
// function, called on the thread that set the hook.
thread_local StageEvents* t_listening = nullptr;

constexpr std::uint32_t kFlags = WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS;

}  // namespace

void StageEvents::watch(windowHandle window) {
  if (watching_ && window == window_) return;
  stop();
  watching_ = true;
  window_ = window;
  t_listening = this;
  desktopSwitch_ = ScopedWinEventHook(
      desktop_, desktop_.SetWinEventHook(EVENT_SYSTEM_DESKTOPSWITCH, EVENT_SYSTEM_DESKTOPSWITCH, &onEvent, 0, 0, 0));
  if (!present(window)) return;
  std::uint32_t process = 0;
  std::uint32_t thread = desktop_.GetWindowThreadProcessId(window, &process);
  if (thread == 0) return;  // gone already: the view finds out when it reads it
  auto hook = [&](std::uint32_t event) {
    return ScopedWinEventHook(desktop_, desktop_.SetWinEventHook(event, event, &onEvent, process, thread, kFlags));
  };
  moved_ = hook(EVENT_OBJECT_LOCATIONCHANGE);
  minimised_ = hook(EVENT_SYSTEM_MINIMIZESTART);
  destroyed_ = hook(EVENT_OBJECT_DESTROY);
}

void StageEvents::stop() {
  moved_.reset();
  minimised_.reset();
  destroyed_.reset();
  desktopSwitch_.reset();
  watching_ = false;
  window_ = {};
  if (t_listening == this) t_listening = nullptr;
}

void StageEvents::onEvent(std::uintptr_t, std::uint32_t event, windowHandle window, std::int32_t idObject, std::int32_t,
                          std::uint32_t, std::uint32_t) {
  StageEvents* self = t_listening;
  if (!self) return;
  if (event == EVENT_SYSTEM_DESKTOPSWITCH) {
    self->desktopSwitched_ = true;
  } else if (window == self->window_ && idObject == OBJID_WINDOW) {
    // The process's other windows and its child objects are heard too.
    self->windowChanged_ = true;
  } else {
    return;
  }
  if (self->wake_) self->wake_();
}

}  // namespace vistrel
