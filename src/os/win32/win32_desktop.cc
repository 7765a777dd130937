// The Desktop on Windows: user32 for the cursor, windows, monitors, keys and
// WinEvent and low-level hooks, linked directly (every supported Windows has
// them); oleacc, ole32 and oleaut32 for where a self-drawn caret is and for
// UI Automation's reading, and
// dwmapi for the compositor's refresh rate, looked up on first use so an
// idle program never loads them, and answering "none" when missing.
#include <windows.h>
// After windows.h, which they need.
#include <dwmapi.h>
#include <oleacc.h>

#include "src/os/win32/win32_calls.h"
#include "src/os/win32/win32_os.h"
#include "src/os/win32/win32_owners.h"
#include "src/os/win32/win32_ui_automation.h"

namespace vistrel {
namespace {

using win32::handleOf;
using win32::valueOf;

// Accessibility objects are COM objects: the thread that asks for them
// needs COM, once. It stays initialised for the thread's life. The threads
// that ask (src/app/view/caret_locator.h, src/app/speech/reader.h) own no window and
// retrieve no messages, so it joins the multithreaded apartment: a single-threaded
// one must pump messages while it waits ("Single-Threaded Apartments").
bool comReadyOnThisThread() {
  thread_local int state = 0;  // 0 not tried, 1 ready, -1 failed
  if (state == 0) {
    static const auto initialize =
        win32::procedure<HRESULT(WINAPI*)(LPVOID, DWORD)>(win32::SystemDll::kOle32, "CoInitializeEx");
    HRESULT result = initialize ? initialize(nullptr, COINIT_MULTITHREADED) : E_FAIL;
    state = (SUCCEEDED(result) || result == RPC_E_CHANGED_MODE) ? 1 : -1;
  }
  return state == 1;
}

class Win32Desktop final : public Desktop {
 public:
  bool GetCursorPos(point* position) override { return ::GetCursorPos(reinterpret_cast<POINT*>(position)); }

  windowHandle WindowFromPoint(point position) override {
    return valueOf(::WindowFromPoint(POINT{position.X, position.Y}));
  }

  windowHandle GetAncestor(windowHandle window, std::uint32_t flags) override {
    return valueOf(::GetAncestor(handleOf<HWND>(window), flags));
  }

  windowHandle GetForegroundWindow() override { return valueOf(::GetForegroundWindow()); }

  bool SetForegroundWindow(windowHandle window) override { return ::SetForegroundWindow(handleOf<HWND>(window)); }

  bool GetWindowRect(windowHandle window, rect* bounds) override {
    return ::GetWindowRect(handleOf<HWND>(window), reinterpret_cast<RECT*>(bounds));
  }

  std::int32_t GetWindowLongW(windowHandle window, std::int32_t index) override {
    return ::GetWindowLongW(handleOf<HWND>(window), index);
  }

  bool SetWindowPos(windowHandle window, windowHandle insertAfter, std::int32_t x, std::int32_t y, std::int32_t width,
                    std::int32_t height, std::uint32_t flags) override {
    return ::SetWindowPos(handleOf<HWND>(window), handleOf<HWND>(insertAfter), x, y, width, height, flags);
  }

  bool setRestoredBounds(windowHandle window, const rect& bounds, bool async) override {
    HWND handle = handleOf<HWND>(window);
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!::GetWindowPlacement(handle, &placement)) return false;
    RECT normal{bounds.Left, bounds.Top, bounds.Right, bounds.Bottom};
    // "WINDOWPLACEMENT": rcNormalPosition is in workspace coordinates, whose
    // (0,0) is the work area's top-left corner, unless the window is a tool
    // window. The work area is the one of the monitor the rectangle is on.
    if ((static_cast<DWORD>(::GetWindowLongW(handle, GWL_EXSTYLE)) & WS_EX_TOOLWINDOW) == 0) {
      MONITORINFO info{};
      info.cbSize = sizeof info;
      if (::GetMonitorInfoW(::MonitorFromRect(&normal, MONITOR_DEFAULTTONEAREST), &info)) {
        ::OffsetRect(&normal, info.rcMonitor.left - info.rcWork.left, info.rcMonitor.top - info.rcWork.top);
      }
    }
    placement.rcNormalPosition = normal;
    // The state it has is kept and nothing is activated: SW_SHOWMINNOACTIVE
    // for a minimised window, SW_SHOWNA ("displays the window in its
    // current state") for a maximised one.
    placement.showCmd = ::IsIconic(handle) ? SW_SHOWMINNOACTIVE : SW_SHOWNA;
    if (async) placement.flags |= WPF_ASYNCWINDOWPLACEMENT;
    return ::SetWindowPlacement(handle, &placement);
  }

  monitorHandle MonitorFromWindow(windowHandle window, std::uint32_t flags) override {
    return valueOf(::MonitorFromWindow(handleOf<HWND>(window), flags));
  }

  bool GetMonitorInfoW(monitorHandle monitor, monitorInfo* info) override {
    return ::GetMonitorInfoW(handleOf<HMONITOR>(monitor), reinterpret_cast<MONITORINFO*>(info));
  }

  std::int16_t GetAsyncKeyState(std::int32_t key) override { return ::GetAsyncKeyState(key); }

  bool GetGUIThreadInfo(std::uint32_t thread, guiThreadInfo* info) override {
    return ::GetGUIThreadInfo(thread, reinterpret_cast<GUITHREADINFO*>(info));
  }

  bool ClientToScreen(windowHandle window, point* position) override {
    HWND handle = handleOf<HWND>(window);
    auto* at = reinterpret_cast<POINT*>(position);
    // A program that is not per-monitor aware keeps its caret in its own
    // logical units, which this per-monitor-v2 thread's ClientToScreen does
    // not scale. The point goes to the screen in the window's own awareness,
    // then to physical pixels ("LogicalToPhysicalPointForPerMonitorDPI").
    // Windows 10 1607 and later; before, as it always was.
    VISTREL_PROC_AS(windowContext, kUser32, GetWindowDpiAwarenessContext);
    VISTREL_PROC_AS(setThreadContext, kUser32, SetThreadDpiAwarenessContext);
    VISTREL_PROC_AS(toPhysical, kUser32, LogicalToPhysicalPointForPerMonitorDPI);
    if (!windowContext || !setThreadContext || !toPhysical) return ::ClientToScreen(handle, at);
    DPI_AWARENESS_CONTEXT previous = setThreadContext(windowContext(handle));
    bool converted = ::ClientToScreen(handle, at);
    if (previous) setThreadContext(previous);
    if (!converted) return false;
    toPhysical(handle, at);  // where it fails, the logical point is the best there is
    return true;
  }

  std::uintptr_t SetWinEventHook(std::uint32_t eventMin, std::uint32_t eventMax, winEventProcFn proc,
                                 std::uint32_t process, std::uint32_t thread, std::uint32_t flags) override {
    return valueOf(::SetWinEventHook(eventMin, eventMax, nullptr,
                                     reinterpret_cast<WINEVENTPROC>(reinterpret_cast<void*>(proc)), process, thread,
                                     flags));
  }

  bool UnhookWinEvent(std::uintptr_t hook) override { return ::UnhookWinEvent(handleOf<HWINEVENTHOOK>(hook)); }

  std::int32_t GetClassNameW(windowHandle window, char16_t* name, std::int32_t capacity) override {
    return ::GetClassNameW(handleOf<HWND>(window), reinterpret_cast<LPWSTR>(name), capacity);
  }

  std::uintptr_t SetWindowsHookExW(std::int32_t idHook, hookProcFn proc) override {
    // A low-level hook is not injected into other programs: the module is
    // only where the procedure lives, and this one is the program's own.
    return valueOf(::SetWindowsHookExW(idHook, reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(proc)),
                                       ::GetModuleHandleW(nullptr), 0));
  }

  bool UnhookWindowsHookEx(std::uintptr_t hook) override { return ::UnhookWindowsHookEx(handleOf<HHOOK>(hook)); }

  std::intptr_t CallNextHookEx(std::int32_t code, std::uintptr_t wParam, std::intptr_t lParam) override {
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
  }

  bool DwmGetWindowAttribute(windowHandle window, std::uint32_t attribute, rect* bounds) override {
    VISTREL_PROC(kDwmapi, DwmGetWindowAttribute);
    if (attribute == DWMWA_CLOAKED) {
      DWORD cloaked = 0;
      if (!fn || FAILED(fn(handleOf<HWND>(window), attribute, &cloaked, sizeof cloaked))) return false;
      *bounds = rect{static_cast<std::int32_t>(cloaked), 0, 0, 0};
      return true;
    }
    RECT frame;
    if (!fn || FAILED(fn(handleOf<HWND>(window), attribute, &frame, sizeof frame))) return false;
    *bounds = rect{frame.left, frame.top, frame.right, frame.bottom};
    return true;
  }

  bool DwmGetCompositionTimingInfo(unsignedRatio* rateRefresh) override {
    VISTREL_PROC(kDwmapi, DwmGetCompositionTimingInfo);
    if (!fn) return false;
    DWM_TIMING_INFO info = {};
    info.cbSize = sizeof info;
    // Since Windows 8.1 the window must be null: the timing is the desktop's.
    if (FAILED(fn(nullptr, &info))) return false;
    rateRefresh->UiNumerator = info.rateRefresh.uiNumerator;
    rateRefresh->UiDenominator = info.rateRefresh.uiDenominator;
    return true;
  }

  std::uint32_t GetWindowThreadProcessId(windowHandle window, std::uint32_t* process) override {
    DWORD owner = 0;
    DWORD thread = ::GetWindowThreadProcessId(handleOf<HWND>(window), &owner);
    *process = owner;
    return thread;
  }

  monitorHandle MonitorFromRect(const rect& bounds, std::uint32_t flags) override {
    return valueOf(::MonitorFromRect(reinterpret_cast<const RECT*>(&bounds), flags));
  }

  bool accessibleLocation(windowHandle window, std::int32_t idObject, std::int32_t idChild, rect* bounds) override {
    VISTREL_PROC(kOleacc, AccessibleObjectFromEvent);
    VISTREL_PROC_AS(variantClear, kOleaut32, VariantClear);
    if (!fn || !variantClear || !comReadyOnThisThread()) return false;
    win32::ComPtr<IAccessible> object;
    win32::UniqueVariant child(variantClear);
    if (FAILED(fn(handleOf<HWND>(window), idObject, idChild, object.put(), child.put())) || !object) return false;
    long left = 0, top = 0, width = 0, height = 0;
    bool found = SUCCEEDED(object->accLocation(&left, &top, &width, &height, child.get()));
    if (found) *bounds = rect{left, top, left + width, top + height};
    return found;
  }

  bool readAccessible(AccessibleRead what, point at, std::int32_t limit, AccessibleReading* reading) override {
    return comReadyOnThisThread() && win32::readUiAutomation(what, at, limit, reading);
  }
};

}  // namespace

Desktop& win32Desktop() {
  static Win32Desktop instance;
  return instance;
}

}  // namespace vistrel
