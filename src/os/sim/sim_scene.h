// The simulated Windows desktop's shared scene: monitors, top-level windows
// in z-order, the cursor, key states, the foreground window, the one message
// queue, WinEvent hooks and the events due on them, and a log of every call
// the program makes. The five simulated interfaces (sim_os.h) work on it
// under its one mutex. Thread-safe.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "src/base/mutex.h"
#include "src/base/thread_annotations.h"
#include "src/base/win_types.h"
#include "src/os/sim/call_log.h"

namespace vistrel {

class SimScene {
 public:
  // --- Building the scene ---
  monitorHandle addMonitor(rect bounds, rect workArea) EXCLUDES(mutex);
  // A display change: a monitor given a new place, resolution or work area,
  // or unplugged. Windows then sends WM_DISPLAYCHANGE (or WM_SETTINGCHANGE
  // for a work area) to every top-level window; the tests send it.
  void changeMonitor(monitorHandle monitor, rect bounds, rect workArea) EXCLUDES(mutex);
  void removeMonitor(monitorHandle monitor) EXCLUDES(mutex);
  // Adds a top-level window above the others (or a child of parent).
  windowHandle addWindow(rect bounds, std::uint32_t style, windowHandle parent = kNoWindow) EXCLUDES(mutex);
  void closeWindow(windowHandle window) EXCLUDES(mutex);
  // The input desktop switched and back (a UAC prompt, Ctrl+Alt+Del): the
  // hooks hear EVENT_SYSTEM_DESKTOPSWITCH.
  void switchDesktop() EXCLUDES(mutex);
  // Windows removes the low-level hooks without a word, as it does one
  // whose procedure answered later than LowLevelHooksTimeout
  // (LowLevelMouseProc, "Remarks").
  void dropInputHooks() EXCLUDES(mutex);
  // The window is closed and a new one, of another process, is given its
  // handle (handles are reused once their window is destroyed).
  void reuseHandle(windowHandle window, rect bounds, std::uint32_t style) EXCLUDES(mutex);
  // The window belongs to an elevated program: SetWindowPos on it fails.
  void setHigherIntegrity(windowHandle window) EXCLUDES(mutex);
  // A window's invisible resize borders: how far GetWindowRect reaches
  // beyond its visible frame on each side (on Windows 10 and 11 about 7
  // pixels left, right and bottom at 100 %; GetWindowRect, "Remarks").
  void setInvisibleBorders(windowHandle window, rect borders) EXCLUDES(mutex);
  // Whether DwmGetWindowAttribute answers (true unless set).
  void setFrameBoundsAvailable(bool available) EXCLUDES(mutex);
  void setWindowStyle(windowHandle window, std::uint32_t style) EXCLUDES(mutex);
  // The largest size the window takes: a SetWindowPos asking for more gets
  // this much ("WM_WINDOWPOSCHANGING": DefWindowProc sends WM_GETMINMAXINFO
  // to a window with WS_THICKFRAME and keeps the size within its limits).
  void setLargestSize(windowHandle window, point size) EXCLUDES(mutex);
  // Cloaks a window as the shell does (DwmGetWindowAttribute, DWMWA_CLOAKED).
  void setCloaked(windowHandle window, std::uint32_t reason) EXCLUDES(mutex);
  // Hides or shows a window, as ShowWindow does, with no activation.
  void setWindowVisible(windowHandle window, bool visible) EXCLUDES(mutex);
  // A minimised or maximised window's restored rectangle, where set.
  std::optional<rect> restoredBounds(windowHandle window) EXCLUDES(mutex);
  windowHandle foregroundWindow() EXCLUDES(mutex);
  // A window's class ("SimWindow" unless set).
  void setWindowClass(windowHandle window, std::u16string className) EXCLUDES(mutex);
  std::optional<rect> windowRect(windowHandle window) EXCLUDES(mutex);
  void setCursor(point position) EXCLUDES(mutex);
  // A key or mouse button (its virtual key) going down or up. A press is
  // also noted until the next GetAsyncKeyState of that key reads it.
  void setKeyDown(std::int32_t key, bool down) EXCLUDES(mutex);
  // A press and release between two reads: only the noted press shows.
  void tapKey(std::int32_t key) EXCLUDES(mutex);
  void setForeground(windowHandle window) EXCLUDES(mutex);
  // One event from the mouse driver: offered to the low-level mouse hooks,
  // newest first, each on the thread that set it, and waited for as Windows
  // waits; a move that no hook ate moves the cursor. Returns whether the
  // event went on to the programs (no hook ate it). A hook whose thread does
  // not answer within kLowLevelHooksTimeout is passed over
  // (LowLevelMouseProc: "If the hook procedure times out, the system passes
  // the message to the next hook"); the limit is a test's, not Windows' 1 s.
  static constexpr std::chrono::seconds kLowLevelHooksTimeout{10};
  bool mouseInput(std::uint32_t message, point at, std::int16_t wheelDelta = 0) EXCLUDES(mutex);
  // The compositor's refresh rate; none: DwmGetCompositionTimingInfo fails.
  void setRefreshRate(std::optional<unsignedRatio> rate) EXCLUDES(mutex);

  // --- A desktop that outlives the program ---
  // Off unless asked for: the host program's desktop kept in a file, so a
  // program killed and started again finds the windows where it left them.
  // Each move (SetWindowPos) takes moveTime before the window is at its new
  // place, and the file then holds every window's bounds (written whole
  // and renamed, so a kill leaves the old or the new positions). Reads the
  // bounds a file already holds for the windows there now.
  void persistWindows(std::string path, std::chrono::milliseconds moveTime) EXCLUDES(mutex);
  // Under the mutex, after a move: the file written again, where there is one.
  void savePersisted() REQUIRES(mutex);
  std::chrono::milliseconds moveTime() EXCLUDES(mutex);

  // --- The call log ---
  // Every call as a record of its name and arguments. The oldest entries are
  // dropped past kMaxLogEntries.
  static constexpr std::size_t kMaxLogEntries = 20000;
  std::vector<SimCall> calls() EXCLUDES(mutex);
  std::vector<SimCall> callsNamed(const std::string& name) EXCLUDES(mutex);
  // The calls whose names start with prefix ("Mag": the magnifier's).
  std::vector<SimCall> callsStartingWith(const std::string& prefix) EXCLUDES(mutex);
  void clearCalls() EXCLUDES(mutex);
  // Turns the call log on or off (on by default); benchmarks turn it off.
  void setLogging(bool on) EXCLUDES(mutex);

  // --- For the simulated interfaces, under the mutex ---
  struct Window {
    rect bounds;
    std::uint32_t style = 0;
    windowHandle parent{};
    wndProcFn proc = nullptr;
    std::u16string className = u"SimWindow";
    std::u16string title = {};  // what UI Automation names it by, where nothing else does
    rect invisibleBorders{};    // left, top, right, bottom widths
    std::uint32_t process = 0;
    std::uint32_t thread = 0;
    bool higherIntegrity = false;
    // Shown (WS_VISIBLE, which GetWindowLongW adds to the style): hidden
    // windows are those a program hid, to the notification area say.
    bool visible = true;
    // Where a minimised or maximised window goes once restored
    // (GetWindowPlacement's rcNormalPosition, here in screen coordinates).
    std::optional<rect> restoredBounds = std::nullopt;
    // The largest size the window lets itself be given (WM_GETMINMAXINFO's
    // ptMaxTrackSize), where it has one.
    std::optional<point> largestSize = std::nullopt;
    // DWMWA_CLOAKED's answer: DWM_CLOAKED_SHELL (2) for a window on another
    // virtual desktop or the hidden Start menu, 0 for one shown.
    std::uint32_t cloaked = 0;
  };
  struct Monitor {
    monitorHandle handle;
    rect bounds;
    rect work;
  };
  struct EventHook {
    std::uint32_t eventMin;
    std::uint32_t eventMax;
    winEventProcFn proc;
    std::thread::id thread;
    // Only the events of this process and thread (0: of all), as
    // SetWinEventHook's idProcess and idThread.
    std::uint32_t process = 0;
    std::uint32_t windowThread = 0;
  };
  struct InputHook {
    hookProcFn proc;
    std::thread::id thread;
  };
  // A mouse event waiting for one hook's procedure; eaten is set once it ran.
  struct PendingInput {
    std::uint64_t id;
    std::uintptr_t hook;
    std::uint32_t message;
    msLlHookStruct data;
  };
  struct PendingEvent {
    std::uintptr_t hook;
    winEventProcFn proc;
    std::uint32_t event;
    windowHandle window;
    std::int32_t idObject;
  };

  // Records a call; the record is built only while logging, so benchmarks
  // do not pay for it.
  template <typename... Args>
  void logCall(const char* name, const Args&... args) REQUIRES(mutex) {
    if (logging) log(SimCall::of(name, args...));
  }
  void log(SimCall call) REQUIRES(mutex);
  // Queues the event for every hook that takes it.
  void fireEvent(std::uint32_t event, windowHandle window, std::int32_t idObject) REQUIRES(mutex);

  Mutex mutex;
  CondVar messageArrived;
  CondVar waitObjectsChanged;  // a wait object, or an event due on a hook
  std::deque<SimCall> callLog GUARDED_BY(mutex);
  bool logging GUARDED_BY(mutex) = true;
  std::vector<Monitor> monitors GUARDED_BY(mutex);
  std::map<windowHandle, Window> windows GUARDED_BY(mutex);
  std::vector<windowHandle> zOrder GUARDED_BY(mutex);   // last is topmost
  std::uintptr_t nextHandle GUARDED_BY(mutex) = 0x100;  // the values new handles take
  std::uintptr_t nextMonitor GUARDED_BY(mutex) = 0x10000;
  std::uint32_t nextProcess GUARDED_BY(mutex) = 4000;  // each window a process and thread of its own
  Window newWindow(rect bounds, std::uint32_t style, windowHandle parent) REQUIRES(mutex);
  windowHandle foreground GUARDED_BY(mutex){};
  point cursor GUARDED_BY(mutex);
  std::set<std::int32_t> keysDown GUARDED_BY(mutex);
  std::set<std::int32_t> keysPressedSinceRead GUARDED_BY(mutex);
  std::deque<msg> queue GUARDED_BY(mutex);
  bool quitPosted GUARDED_BY(mutex) = false;
  std::map<std::uintptr_t, EventHook> eventHooks GUARDED_BY(mutex);
  std::deque<PendingEvent> pendingEvents GUARDED_BY(mutex);
  std::uintptr_t nextWaitHandle GUARDED_BY(mutex) = 0x7000;
  std::map<std::uintptr_t, InputHook> inputHooks GUARDED_BY(mutex);  // by handle, newest last
  std::deque<PendingInput> pendingInput GUARDED_BY(mutex);
  std::map<std::uint64_t, bool> inputAnswers GUARDED_BY(mutex);  // by PendingInput id: eaten
  std::uint64_t nextInputId GUARDED_BY(mutex) = 1;
  std::optional<unsignedRatio> refreshRate GUARDED_BY(mutex) = unsignedRatio{60, 1};
  bool frameBoundsAvailable GUARDED_BY(mutex) = true;
  std::string persistPath GUARDED_BY(mutex);
  std::chrono::milliseconds persistMoveTime GUARDED_BY(mutex){0};

  // Runs the low-level hook procedures due on the calling thread, with no
  // lock held, and hands back their answers.
  void runInputHooksOfThisThread() EXCLUDES(mutex);
  bool inputDueOn(std::thread::id thread) REQUIRES(mutex);
};

}  // namespace vistrel
