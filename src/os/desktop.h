// The desktop as the program sees it: the cursor, the windows under it,
// their rectangles and styles, the monitors, the foreground window, key
// states, and where the caret and keyboard focus are.
//
// Every method may be called from any thread, except that a WinEvent hook
// or a low-level hook belongs to the thread that set it: its procedure runs
// on that thread while it retrieves messages, and only that thread removes
// it. Results follow the
// Windows procedures: true on success, 0 for an absent handle.
// SetWindowPos waits for the window's own thread; a window that has stopped
// answering holds the caller until it answers again.
#pragma once

#include <cstdint>
#include "src/base/accessible_reading.h"
#include "src/base/win_types.h"

namespace vistrel {

class Desktop {
 public:
  virtual ~Desktop() = default;

  virtual bool GetCursorPos(point* position) = 0;
  virtual windowHandle WindowFromPoint(point position) = 0;
  virtual windowHandle GetAncestor(windowHandle window, std::uint32_t flags) = 0;
  virtual windowHandle GetForegroundWindow() = 0;
  virtual bool SetForegroundWindow(windowHandle window) = 0;
  virtual bool GetWindowRect(windowHandle window, rect* bounds) = 0;
  virtual std::int32_t GetWindowLongW(windowHandle window, std::int32_t index) = 0;
  // The window's class name, cut to capacity - 1 characters and ended by a
  // NUL; its length, or 0 on failure.
  virtual std::int32_t GetClassNameW(windowHandle window, char16_t* name, std::int32_t capacity) = 0;
  virtual bool SetWindowPos(windowHandle window, windowHandle insertAfter, std::int32_t x, std::int32_t y,
                            std::int32_t width, std::int32_t height, std::uint32_t flags) = 0;
  // The rectangle (screen coordinates) a minimised or maximised window
  // takes when it is restored, its state kept and nothing activated:
  // GetWindowPlacement, then SetWindowPlacement with rcNormalPosition
  // ("WINDOWPLACEMENT": in workspace coordinates for a top-level window
  // without WS_EX_TOOLWINDOW) and a show command that does not activate.
  // With async, WPF_ASYNCWINDOWPLACEMENT: posted to the window's thread, so
  // a window that stopped answering holds nobody up.
  virtual bool setRestoredBounds(windowHandle window, const rect& bounds, bool async) = 0;
  virtual monitorHandle MonitorFromWindow(windowHandle window, std::uint32_t flags) = 0;
  virtual bool GetMonitorInfoW(monitorHandle monitor, monitorInfo* info) = 0;
  virtual std::int16_t GetAsyncKeyState(std::int32_t key) = 0;

  // Caret and keyboard focus. GetGUIThreadInfo with thread 0 reads the
  // foreground thread's.
  virtual bool GetGUIThreadInfo(std::uint32_t thread, guiThreadInfo* info) = 0;
  virtual bool ClientToScreen(windowHandle window, point* position) = 0;
  // An out-of-context hook: proc runs on the hooking thread while it
  // retrieves messages. Events of one process and thread, or of all (0).
  // 0 on failure.
  virtual std::uintptr_t SetWinEventHook(std::uint32_t eventMin, std::uint32_t eventMax, winEventProcFn proc,
                                         std::uint32_t process, std::uint32_t thread, std::uint32_t flags) = 0;
  virtual bool UnhookWinEvent(std::uintptr_t hook) = 0;
  // The screen rectangle of the accessible object an event names
  // (AccessibleObjectFromEvent, then IAccessible::accLocation): where a
  // program that draws its own caret says that caret is.
  // A low-level, system-wide input hook (WH_MOUSE_LL) for the calling
  // thread, which must retrieve messages for it to run: every mouse event
  // waits for proc before it reaches any program, so proc answers at once
  // (LowLevelMouseProc). 0 on failure.
  virtual std::uintptr_t SetWindowsHookExW(std::int32_t idHook, hookProcFn proc) = 0;
  virtual bool UnhookWindowsHookEx(std::uintptr_t hook) = 0;
  virtual std::intptr_t CallNextHookEx(std::int32_t code, std::uintptr_t wParam, std::intptr_t lParam) = 0;
  // An attribute of a window from the compositor: DWMWA_EXTENDED_FRAME_BOUNDS
  // (the visible frame, without the invisible resize borders GetWindowRect
  // includes), or DWMWA_CLOAKED, whose DWORD (nonzero: cloaked, as a window
  // on another Task View desktop or a hidden Start menu is) comes back in
  // bounds->Left; false where there is none.
  virtual bool DwmGetWindowAttribute(windowHandle window, std::uint32_t attribute, rect* bounds) = 0;
  // The display's refresh rate as the compositor sees it
  // (DwmGetCompositionTimingInfo); false where there is none.
  virtual bool DwmGetCompositionTimingInfo(unsignedRatio* rateRefresh) = 0;
  // The thread that created the window (0 when it is gone) and, in
  // *process, its process: a handle names the same window only while both
  // stay the same, since a closed window's handle may be given to a new one.
  virtual std::uint32_t GetWindowThreadProcessId(windowHandle window, std::uint32_t* process) = 0;
  // The monitor that meets the rectangle most; for one that meets none, as
  // flags say (MONITOR_DEFAULTTONULL: 0).
  virtual monitorHandle MonitorFromRect(const rect& bounds, std::uint32_t flags) = 0;
  // Where the object an event hook was told of is (AccessibleObjectFromEvent
  // and accLocation): a call into the object's program, which waits for as
  // long as that program does not answer.
  virtual bool accessibleLocation(windowHandle window, std::int32_t idObject, std::int32_t idChild, rect* bounds) = 0;
  // Asks UI Automation (IUIAutomation) about the element at a screen point,
  // or the focused one: a call into the element's program, which UI
  // Automation gives up on after its transaction timeout. Texts are cut to
  // `limit` UTF-16 units. False when no element could be had.
  virtual bool readAccessible(AccessibleRead what, point at, std::int32_t limit, AccessibleReading* reading) = 0;
};

}  // namespace vistrel
