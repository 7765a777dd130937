// The Shell on Windows: user32's window class, messages, hotkeys and menus,
// shell32's notification-area icon, kernel32's named mutex.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "src/os/win32/win32_calls.h"
#include "src/os/win32/win32_os.h"

namespace vistrel {
namespace {

using win32::handleOf;
using win32::procedure;
using win32::SystemDll;
using win32::valueOf;

class Win32Shell final : public Shell {
 public:
  bool user32Loaded() override { return win32::systemModule(SystemDll::kUser32) != nullptr; }

  std::uint16_t RegisterClassExW(const wndClassEx& windowClass) override {
    VISTREL_PROC(kUser32, RegisterClassExW);
    return fn ? fn(reinterpret_cast<const WNDCLASSEXW*>(&windowClass)) : 0;
  }

  windowHandle CreateWindowExW(std::uint32_t exStyle, const char16_t* className, const char16_t* title,
                               std::uint32_t style, std::int32_t x, std::int32_t y, std::int32_t width,
                               std::int32_t height, windowHandle parent) override {
    VISTREL_PROC(kUser32, CreateWindowExW);
    if (!fn) return 0;
    return valueOf(fn(exStyle, reinterpret_cast<LPCWSTR>(className), reinterpret_cast<LPCWSTR>(title), style, x, y,
                      width, height, handleOf<HWND>(parent), nullptr, nullptr, nullptr));
  }

  iconHandle LoadIconW(std::uintptr_t instance, std::uintptr_t name) override {
    VISTREL_PROC(kUser32, LoadIconW);
    return fn ? valueOf(fn(handleOf<HINSTANCE>(instance), reinterpret_cast<LPCWSTR>(name))) : 0;
  }

  std::uintptr_t programInstance() override {
    VISTREL_PROC(kKernel32, GetModuleHandleW);
    return fn ? valueOf(fn(nullptr)) : 0;
  }

  windowHandle FindWindowW(const char16_t* className) override {
    VISTREL_PROC(kUser32, FindWindowW);
    return fn ? valueOf(fn(reinterpret_cast<LPCWSTR>(className), nullptr)) : 0;
  }

  std::uint32_t RegisterWindowMessageW(const char16_t* name) override {
    VISTREL_PROC(kUser32, RegisterWindowMessageW);
    return fn ? fn(reinterpret_cast<LPCWSTR>(name)) : 0;
  }

  bool ChangeWindowMessageFilterEx(windowHandle window, std::uint32_t message, std::uint32_t action) override {
    VISTREL_PROC(kUser32, ChangeWindowMessageFilterEx);
    return fn && fn(handleOf<HWND>(window), message, action, nullptr);
  }

  bool RegisterHotKey(windowHandle window, std::int32_t id, std::uint32_t modifiers, std::uint32_t key) override {
    VISTREL_PROC(kUser32, RegisterHotKey);
    return fn && fn(handleOf<HWND>(window), id, modifiers, key);
  }

  bool UnregisterHotKey(windowHandle window, std::int32_t id) override {
    VISTREL_PROC(kUser32, UnregisterHotKey);
    return fn && fn(handleOf<HWND>(window), id);
  }

  std::int32_t GetMessageW(msg* message, windowHandle window, std::uint32_t filterMin,
                           std::uint32_t filterMax) override {
    VISTREL_PROC(kUser32, GetMessageW);
    if (!fn) return -1;
    return fn(reinterpret_cast<MSG*>(message), handleOf<HWND>(window), filterMin, filterMax);
  }

  bool TranslateMessage(const msg& message) override {
    VISTREL_PROC(kUser32, TranslateMessage);
    return fn && fn(reinterpret_cast<const MSG*>(&message));
  }

  std::uintptr_t DispatchMessageW(const msg& message) override {
    VISTREL_PROC(kUser32, DispatchMessageW);
    return fn ? static_cast<std::uintptr_t>(fn(reinterpret_cast<const MSG*>(&message))) : 0;
  }

  std::uintptr_t DefWindowProcW(windowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                std::uintptr_t lParam) override {
    VISTREL_PROC(kUser32, DefWindowProcW);
    if (!fn) return 0;
    return static_cast<std::uintptr_t>(
        fn(handleOf<HWND>(window), message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam)));
  }

  void PostQuitMessage(std::int32_t exitCode) override {
    VISTREL_PROC(kUser32, PostQuitMessage);
    if (fn) fn(exitCode);
  }

  bool PostMessageW(windowHandle window, std::uint32_t message, std::uintptr_t wParam, std::uintptr_t lParam) override {
    VISTREL_PROC(kUser32, PostMessageW);
    return fn && fn(handleOf<HWND>(window), message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
  }

  bool PeekMessageW(msg* message, windowHandle window, std::uint32_t filterMin, std::uint32_t filterMax,
                    std::uint32_t remove) override {
    VISTREL_PROC(kUser32, PeekMessageW);
    return fn && fn(reinterpret_cast<MSG*>(message), handleOf<HWND>(window), filterMin, filterMax, remove);
  }

  menuHandle CreatePopupMenu() override {
    VISTREL_PROC(kUser32, CreatePopupMenu);
    return fn ? valueOf(fn()) : 0;
  }

  bool AppendMenuW(menuHandle menu, std::uint32_t flags, std::uintptr_t id, const char16_t* label) override {
    VISTREL_PROC(kUser32, AppendMenuW);
    return fn && fn(handleOf<HMENU>(menu), flags, id, reinterpret_cast<LPCWSTR>(label));
  }

  bool TrackPopupMenu(menuHandle menu, std::uint32_t flags, std::int32_t x, std::int32_t y,
                      windowHandle owner) override {
    VISTREL_PROC(kUser32, TrackPopupMenu);
    return fn && fn(handleOf<HMENU>(menu), flags, x, y, 0, handleOf<HWND>(owner), nullptr);
  }

  bool DestroyMenu(menuHandle menu) override {
    VISTREL_PROC(kUser32, DestroyMenu);
    return fn && fn(handleOf<HMENU>(menu));
  }

  bool Shell_NotifyIconW(std::uint32_t message, const notifyIconData& data) override {
    VISTREL_PROC(kShell32, Shell_NotifyIconW);
    // The procedure does not write to the record; the cast only drops const.
    return fn && fn(message, const_cast<NOTIFYICONDATAW*>(reinterpret_cast<const NOTIFYICONDATAW*>(&data)));
  }

  waitHandle CreateMutexW(const char16_t* name, bool* alreadyExisted) override {
    VISTREL_PROC(kKernel32, CreateMutexW);
    VISTREL_PROC_AS(getLastError, kKernel32, GetLastError);
    *alreadyExisted = false;
    if (!fn) return 0;
    HANDLE mutex = fn(nullptr, FALSE, reinterpret_cast<LPCWSTR>(name));
    *alreadyExisted = mutex && getLastError && getLastError() == ERROR_ALREADY_EXISTS;
    return valueOf(mutex);
  }
};

}  // namespace

Shell& win32Shell() {
  static Win32Shell instance;
  return instance;
}

}  // namespace vistrel
