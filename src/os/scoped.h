// Owners of what the OS interfaces hand out for a while: a hook, a WinEvent
// hook, a hotkey's registration, a menu, a session notification, a kernel
// object. Each holds the interface it releases through and releases once,
// when it goes or on reset(); each moves but never copies. Releasing is
// bound to a thread where the interface says so (a hook on the thread that
// set it, a hotkey on its window's thread): the owner lives there.
#pragma once

#include <cstdint>
#include <utility>

#include "src/base/win_types.h"
#include "src/os/clock.h"
#include "src/os/desktop.h"
#include "src/os/shell.h"

namespace vistrel {

// A value the interface gave and the member that gives it back. The empty
// value is the zero one, as Windows' "none".
template <typename Interface, typename Value, auto Release>
class Scoped {
 public:
  Scoped() = default;
  Scoped(Interface& os, Value value) : os_(&os), value_(value) {}
  ~Scoped() { reset(); }
  Scoped(const Scoped&) = delete;
  Scoped& operator=(const Scoped&) = delete;
  Scoped(Scoped&& other) noexcept : os_(other.os_), value_(std::exchange(other.value_, Value{})) {}
  Scoped& operator=(Scoped&& other) noexcept {
    if (this != &other) {
      reset();
      os_ = other.os_;
      value_ = std::exchange(other.value_, Value{});
    }
    return *this;
  }

  Value get() const { return value_; }
  explicit operator bool() const { return value_ != Value{}; }
  void reset() {
    if (value_ != Value{}) (os_->*Release)(value_);
    value_ = Value{};
  }

 private:
  Interface* os_ = nullptr;
  Value value_{};
};

// SetWinEventHook's hook; removed on the thread that set it.
using ScopedWinEventHook = Scoped<Desktop, std::uintptr_t, &Desktop::UnhookWinEvent>;
// SetWindowsHookExW's hook; removed on the thread that set it.
using ScopedWindowsHook = Scoped<Desktop, std::uintptr_t, &Desktop::UnhookWindowsHookEx>;
// A pop-up menu, destroyed once it has closed.
using ScopedMenu = Scoped<Shell, menuHandle, &Shell::DestroyMenu>;
// The window's session notification, undone before the window goes.
using ScopedSessionNotification = Scoped<Shell, windowHandle, &Shell::WTSUnRegisterSessionNotification>;
// An event or a waitable timer.
using ScopedWaitHandle = Scoped<Clock, waitHandle, &Clock::CloseHandle>;

// A hotkey identifier of a window, unregistered when the owner goes or on
// reset(): on the window's own thread, as RegisterHotKey was.
class ScopedHotkey {
 public:
  ScopedHotkey(Shell& shell, windowHandle window, std::int32_t id) : shell_(&shell), window_(window), id_(id) {}
  ~ScopedHotkey() { reset(); }
  ScopedHotkey(const ScopedHotkey&) = delete;
  ScopedHotkey& operator=(const ScopedHotkey&) = delete;
  ScopedHotkey(ScopedHotkey&& other) noexcept
      : shell_(std::exchange(other.shell_, nullptr)), window_(other.window_), id_(other.id_) {}
  ScopedHotkey& operator=(ScopedHotkey&& other) noexcept {
    if (this != &other) {
      reset();
      shell_ = std::exchange(other.shell_, nullptr);
      window_ = other.window_;
      id_ = other.id_;
    }
    return *this;
  }

  std::int32_t id() const { return id_; }
  void reset() {
    if (shell_) std::exchange(shell_, nullptr)->UnregisterHotKey(window_, id_);
  }

 private:
  Shell* shell_;
  windowHandle window_;
  std::int32_t id_;
};

}  // namespace vistrel
