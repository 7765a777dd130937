// The simulated Desktop: geometry, focus and caret from the scene.
#pragma once

#include <optional>

#include "src/os/desktop.h"
#include "src/os/sim/sim_scene.h"
#include "src/os/sim/sim_ui_automation.h"

namespace vistrel {

class SimDesktop final : public Desktop {
 public:
  explicit SimDesktop(SimScene& scene) : s_(scene) {}
  // A call left behind on a hung accessibility answer (a reader gives up on
  // it and leaves it on its thread) wakes when the hang ends and still reads
  // the scene: going away ends the hang and waits for such calls first, so
  // none reads a scene being destroyed.
  ~SimDesktop() override;

  // The foreground thread's system caret, by its screen rectangle, in
  // window (whose client area starts at its top-left corner); 0: none.
  // Fires EVENT_OBJECT_LOCATIONCHANGE for OBJID_CARET.
  void setCaret(windowHandle window, rect screenRect);
  // A caret a program draws itself: no system caret, only the event and
  // its accessible location.
  void setCustomCaret(windowHandle window, rect screenRect);
  // A program that stops answering: while on, accessibleLocation waits
  // (Active Accessibility sends WM_GETOBJECT to the program's window, "How
  // WM_GETOBJECT Works"), and returns once it is turned off.
  // UI Automation's calls wait the same way (a provider is called in its
  // program, "UI Automation Providers Overview").
  void setAccessibilityHung(bool hung);
  // An element UI Automation finds, on top of those added before.
  void addAccessibleElement(SimAccessibleElement element);
  void clearAccessibleElements();
  // The foreground thread's keyboard focus. Fires EVENT_OBJECT_FOCUS.
  void setFocus(windowHandle window);
  // Out-of-context event hooks in place now.
  int winEventHooks();

  bool GetCursorPos(point* position) override;
  bool setRestoredBounds(windowHandle window, const rect& bounds, bool async) override;
  windowHandle WindowFromPoint(point position) override;
  windowHandle GetAncestor(windowHandle window, std::uint32_t flags) override;
  windowHandle GetForegroundWindow() override;
  bool SetForegroundWindow(windowHandle window) override;
  bool GetWindowRect(windowHandle window, rect* bounds) override;
  std::int32_t GetWindowLongW(windowHandle window, std::int32_t index) override;
  std::int32_t GetClassNameW(windowHandle window, char16_t* name, std::int32_t capacity) override;
  bool SetWindowPos(windowHandle window, windowHandle insertAfter, std::int32_t x, std::int32_t y, std::int32_t width,
                    std::int32_t height, std::uint32_t flags) override;
  monitorHandle MonitorFromWindow(windowHandle window, std::uint32_t flags) override;
  bool GetMonitorInfoW(monitorHandle monitor, monitorInfo* info) override;
  std::int16_t GetAsyncKeyState(std::int32_t key) override;
  bool GetGUIThreadInfo(std::uint32_t thread, guiThreadInfo* info) override;
  bool ClientToScreen(windowHandle window, point* position) override;
  std::uintptr_t SetWinEventHook(std::uint32_t eventMin, std::uint32_t eventMax, winEventProcFn proc,
                                 std::uint32_t process, std::uint32_t thread, std::uint32_t flags) override;
  bool UnhookWinEvent(std::uintptr_t hook) override;
  std::uintptr_t SetWindowsHookExW(std::int32_t idHook, hookProcFn proc) override;
  bool UnhookWindowsHookEx(std::uintptr_t hook) override;
  std::intptr_t CallNextHookEx(std::int32_t code, std::uintptr_t wParam, std::intptr_t lParam) override;
  bool DwmGetWindowAttribute(windowHandle window, std::uint32_t attribute, rect* bounds) override;
  bool DwmGetCompositionTimingInfo(unsignedRatio* rateRefresh) override;
  bool accessibleLocation(windowHandle window, std::int32_t idObject, std::int32_t idChild, rect* bounds) override;
  bool readAccessible(AccessibleRead what, point at, std::int32_t limit, AccessibleReading* reading) override;
  std::uint32_t GetWindowThreadProcessId(windowHandle window, std::uint32_t* process) override;
  monitorHandle MonitorFromRect(const rect& bounds, std::uint32_t flags) override;
  // Low-level hooks in place now.
  int inputHooks();

 private:
  SimScene& s_;
  windowHandle caretWindow_ GUARDED_BY(s_.mutex){};
  rect caret_ GUARDED_BY(s_.mutex);  // screen coordinates
  windowHandle customCaretWindow_ GUARDED_BY(s_.mutex){};
  rect customCaret_ GUARDED_BY(s_.mutex);
  bool accessibilityHung_ GUARDED_BY(s_.mutex) = false;
  int accessibilityCalls_ GUARDED_BY(s_.mutex) = 0;  // under way, hung ones included
  CondVar accessibilityAnswers_;
  bool readAccessibleLocked(AccessibleRead what, point at, std::int32_t limit, AccessibleReading* reading)
      REQUIRES(s_.mutex);
  bool accessibleLocationLocked(windowHandle window, std::int32_t idObject, rect* bounds) REQUIRES(s_.mutex);
  // Waits out a hung answer, counted as a call under way meanwhile.
  template <typename Call>
  bool answerAccessibly(Call call) REQUIRES(s_.mutex) {
    ++accessibilityCalls_;
    accessibilityAnswers_.wait(s_.mutex, [this]() REQUIRES(s_.mutex) { return !accessibilityHung_; });
    bool answered = call();
    --accessibilityCalls_;
    accessibilityAnswers_.signalAll();
    return answered;
  }
  SimUiAutomation uiAutomation_ GUARDED_BY(s_.mutex);
  monitorHandle monitorMeeting(const rect& bounds, std::uint32_t flags) REQUIRES(s_.mutex);
  windowHandle focus_ GUARDED_BY(s_.mutex){};
  std::uintptr_t nextHook_ GUARDED_BY(s_.mutex) = 0x9000;
};

}  // namespace vistrel
