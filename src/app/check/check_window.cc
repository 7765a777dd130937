#include "src/app/check/check_window.h"

#include <atomic>
#include <thread>

#include "src/app/speech/speech.h"
#include "src/base/bounded_call.h"
#include "src/base/win_constants.h"
#include "src/core/check_window_class.h"
#include "src/core/native_fit.h"

namespace vistrel {
namespace {

constexpr std::int32_t kWidth = 480;
constexpr std::int32_t kHeight = 320;

// The window procedure has no object to reach: the Shell is the process's.
std::atomic<Shell*> g_shell{nullptr};

std::uintptr_t checkWindowProc(windowHandle window, std::uint32_t message, std::uintptr_t wParam,
                               std::uintptr_t lParam) {
  Shell* shell = g_shell.load();
  return shell ? shell->DefWindowProcW(window, message, wParam, lParam) : 0;
}

// Lets the window's thread answer what was sent to it (its sizing, UI
// Automation's WM_GETOBJECT) until done() or the limit.
template <typename Done>
void pumpUntil(Shell& shell, Done done, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  do {
    msg message;
    while (shell.PeekMessageW(&message, kNoWindow, 0, 0, PM_REMOVE)) {
      shell.TranslateMessage(message);
      shell.DispatchMessageW(message);
    }
    if (done()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < deadline);
}

bool move(Desktop& desktop, windowHandle window, const rect& to) {
  return desktop.SetWindowPos(window, kNoWindow, to.Left, to.Top, to.Right - to.Left, to.Bottom - to.Top,
                              SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

CheckWindowFindings probeWithOwnWindow(const Os& os, std::chrono::milliseconds readLimit) {
  CheckWindowFindings found;
  Shell* expected = nullptr;
  g_shell.compare_exchange_strong(expected, &os.shell);
  wndClassEx windowClass;
  windowClass.CbSize = sizeof(wndClassEx);
  windowClass.LpfnWndProc = checkWindowProc;
  windowClass.LpszClassName = kCheckWindowClass.data();
  os.shell.RegisterClassExW(windowClass);  // fails harmlessly when a check before registered it

  windowHandle foreground = os.desktop.GetForegroundWindow();
  monitorInfo monitor;
  monitor.CbSize = sizeof monitor;
  os.desktop.GetMonitorInfoW(os.desktop.MonitorFromWindow(foreground, MONITOR_DEFAULTTONEAREST), &monitor);
  found.workArea = monitor.RcWork;
  std::int32_t x = monitor.RcWork.Left + (monitor.RcWork.Right - monitor.RcWork.Left - kWidth) / 2;
  std::int32_t y = monitor.RcWork.Top + (monitor.RcWork.Bottom - monitor.RcWork.Top - kHeight) / 2;
  // Made hidden, then shown on top without activation: a window made visible
  // may be activated as it is first shown, whatever WS_EX_NOACTIVATE says
  // ("SetWindowPos": SWP_SHOWWINDOW with SWP_NOACTIVATE shows it and
  // leaves the active window alone).
  windowHandle window =
      os.shell.CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOPMOST, kCheckWindowClass.data(), kCheckWindowTitle,
                               WS_OVERLAPPEDWINDOW, x, y, kWidth, kHeight, kNoWindow);
  if (!present(window)) return found;
  found.made = true;
  os.desktop.SetWindowPos(window, kTopmostWindow, x, y, kWidth, kHeight, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  pumpUntil(
      os.shell, [] { return false; }, std::chrono::milliseconds(50));

  // The stage's own arithmetic on the window's rectangle and visible frame.
  os.desktop.GetWindowRect(window, &found.original);
  rect visible = found.original;
  os.desktop.DwmGetWindowAttribute(window, DWMWA_EXTENDED_FRAME_BOUNDS, &visible);
  if (move(os.desktop, window, nativeStageRect(found.original, visible, found.workArea, false))) {
    pumpUntil(
        os.shell, [] { return false; }, std::chrono::milliseconds(50));
    rect frame;
    if (os.desktop.DwmGetWindowAttribute(window, DWMWA_EXTENDED_FRAME_BOUNDS, &frame)) found.stagedFrame = frame;
  }
  move(os.desktop, window, found.original);
  os.desktop.GetWindowRect(window, &found.putBack);

  if (os.shell.WTSRegisterSessionNotification(window, NOTIFY_FOR_THIS_SESSION)) {
    found.sessionNotification = os.shell.WTSUnRegisterSessionNotification(window);
  }

  // UI Automation asks the window's thread (WM_GETOBJECT): this thread
  // answers while a reader asks. The asking ends within readLimit and
  // Reader::kStopWait, well inside the pumping's limit.
  point centre{x + kWidth / 2, y + kHeight / 2};
  auto asking = BoundedCall<Reader::Answer>::start([&desktop = os.desktop, readLimit, centre] {
    Reader reader(desktop, readLimit);
    return reader.read(AccessibleRead::kElement, centre, 256);
  });
  pumpUntil(
      os.shell, [&asking] { return asking.finished(); }, readLimit + std::chrono::seconds(2));
  if (std::optional<Reader::Answer> answer = asking.waitFor(std::chrono::milliseconds(0))) {
    found.named = answer->outcome == Reader::Outcome::kAnswered && answer->found;
    found.reading = answer->reading;
  }

  found.foregroundKept = os.desktop.GetForegroundWindow() == foreground;
  os.shell.DestroyWindow(window);
  return found;
}

}  // namespace vistrel
