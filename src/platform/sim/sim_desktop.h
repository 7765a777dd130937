// A simulated Windows desktop: monitors, top-level windows, the cursor, key
// states, the full-screen magnifier, one message queue, hotkeys, the tray
// icon and pop-up menus, plus a log of every call made through the Platform
// interface, which tests assert on. Child processes, files and standard
// output are real (POSIX). Thread-safe.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "src/base/mutex.h"
#include "src/base/thread_annotations.h"
#include "src/platform/platform.h"
#include "src/platform/sim/sim_log_format.h"

namespace vistrel {

class SimDesktop : public Platform {
 public:
  // The simulated program's module handle.
  static constexpr std::uintptr_t kSimProgramInstance = 0x400000;

  // Starts empty: no monitor, no window, cursor at 0, 0, the magnifier
  // available, the environment copied from the process's own.
  SimDesktop();

  // --- The scene (for tests and the host program) ---
  monitorHandle addMonitor(rect bounds, rect workArea);
  // Adds a top-level window above the others (or a child of parent).
  windowHandle addWindow(rect bounds, std::uint32_t style, windowHandle parent = 0);
  void closeWindow(windowHandle window);
  std::optional<rect> windowRect(windowHandle window);
  void setCursor(point position);
  void setKeyDown(std::int32_t key, bool down);
  void setForeground(windowHandle window);
  void setMagnifierAvailable(bool available);
  void setDpiContextAvailable(bool exists, bool accepts);
  // Makes RegisterHotKey fail for this combination, as if another program held it.
  void takeHotkey(std::uint32_t modifiers, std::uint32_t key);
  // Setting values used by getEnv, environment and findOnSearchPath.
  void setEnv(const std::string& name, const std::string& value);
  void unsetEnv(const std::string& name);
  // The next TrackPopupMenu posts WM_COMMAND with this identifier to its
  // owner (0: the menu is dismissed).
  void chooseOnNextMenu(std::uintptr_t id);
  // Runs hook (with no lock held) at every GetCursorPos before it returns;
  // tests use it to hold a thread at a chosen point.
  void setCursorReadHook(std::function<void()> hook);
  // Captures standard output and error instead of writing them.
  void captureOutput();
  // SetWindowPos on this window blocks until releaseHungWindow, as it does
  // when the window's thread has stopped answering.
  void hangWindow(windowHandle window);
  void releaseHungWindow(windowHandle window);
  // CreateWaitableTimerExW refuses CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
  // as Windows before 10 1803 does.
  void setHighResolutionTimerAvailable(bool available);
  // The program's own icon resource is (not) there, as in a build without
  // resources.
  void setProgramIconAvailable(bool available);
  // The foreground thread's system caret, by its screen rectangle, in
  // window (whose client area starts at its top-left corner); 0: none.
  // Fires EVENT_OBJECT_LOCATIONCHANGE for OBJID_CARET.
  void setCaret(windowHandle window, rect screenRect);
  // A caret a program draws itself: no system caret, only the event and
  // its accessible location.
  void setCustomCaret(windowHandle window, rect screenRect);
  // The foreground thread's keyboard focus. Fires EVENT_OBJECT_FOCUS.
  void setFocus(windowHandle window);
  // Marks a named mutex as held by another process, as a running first
  // instance does.
  void holdMutexElsewhere(const std::u16string& name);

  // --- What happened ---
  struct MagnifierView {
    bool initialized = false;
    int initializeCalls = 0;
    int uninitializeCalls = 0;
    float factor = 1.0f;
    std::int32_t x = 0;
    std::int32_t y = 0;
    magColorEffect effect;  // identity until set
    int transformCalls = 0;
    int colorEffectCalls = 0;
    int wrongThreadCalls = 0;  // calls refused for coming from another thread
  };
  MagnifierView magnifier();
  // When each accepted MagSetFullscreenTransform arrived, oldest first (the
  // last kMaxLogEntries).
  std::vector<std::chrono::steady_clock::time_point> transformTimes();
  struct Hotkey {
    std::uint32_t modifiers;
    std::uint32_t key;
  };
  std::map<std::int32_t, Hotkey> hotkeys();
  // Posts WM_HOTKEY to the registering window if the combination is registered.
  bool pressHotkey(std::uint32_t modifiers, std::uint32_t key);
  std::optional<notifyIconData> trayIcon();
  struct MenuItem {
    std::uint32_t flags;
    std::uintptr_t id;
    std::u16string label;
  };
  struct ShownMenu {
    std::vector<MenuItem> items;
    std::uint32_t flags = 0;
    point at;
    windowHandle owner = 0;
    bool destroyed = false;
  };
  std::optional<ShownMenu> lastShownMenu();
  std::size_t pendingMessages();
  // SetWindowPos calls blocked on a hung window now.
  int blockedWindowMoves();
  // Threads blocked in a wait that only a signal can end (no timeout, no
  // armed timer): idle threads, which cost nothing.
  int idleWaiters();
  // WaitForMultipleObjects calls that have returned.
  std::uint64_t waitsReturned();
  // timeBeginPeriod calls not yet matched by timeEndPeriod.
  int raisedTimerResolutions();
  std::string capturedStdout();
  std::string capturedStderr();

  // Every call, formatted like "SetWindowPos(101, 0, 0, 0, 960, 520, 0x44)".
  // The oldest entries are dropped past kMaxLogEntries.
  static constexpr std::size_t kMaxLogEntries = 20000;
  std::vector<std::string> calls();
  std::vector<std::string> callsStartingWith(const std::string& prefix);
  void clearCalls();
  // Turns the call log on or off (on by default); benchmarks turn it off.
  void setLogging(bool on);

  // --- Platform ---
  std::uintptr_t GetStdHandle(std::int32_t which) override;
  bool AttachConsole(std::uint32_t processId) override;
  bool user32Loaded() override;
  bool SetProcessDpiAwarenessContext(std::intptr_t context, bool* found) override;
  bool SetProcessDPIAware() override;
  std::uint16_t RegisterClassExW(const wndClassEx& windowClass) override;
  windowHandle CreateWindowExW(std::uint32_t exStyle, const char16_t* className, const char16_t* title,
                               std::uint32_t style, std::int32_t x, std::int32_t y, std::int32_t width,
                               std::int32_t height, windowHandle parent) override;
  iconHandle LoadIconW(std::uintptr_t instance, std::uintptr_t name) override;
  std::uintptr_t programInstance() override;
  windowHandle FindWindowW(const char16_t* className) override;
  std::uint32_t RegisterWindowMessageW(const char16_t* name) override;
  bool ChangeWindowMessageFilterEx(windowHandle window, std::uint32_t message, std::uint32_t action) override;
  waitHandle CreateMutexW(const char16_t* name, bool* alreadyExisted) override;
  bool RegisterHotKey(windowHandle window, std::int32_t id, std::uint32_t modifiers, std::uint32_t key) override;
  bool UnregisterHotKey(windowHandle window, std::int32_t id) override;
  std::int32_t GetMessageW(msg* message, windowHandle window, std::uint32_t filterMin,
                           std::uint32_t filterMax) override;
  bool TranslateMessage(const msg& message) override;
  std::uintptr_t DispatchMessageW(const msg& message) override;
  std::uintptr_t DefWindowProcW(windowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                std::uintptr_t lParam) override;
  void PostQuitMessage(std::int32_t exitCode) override;
  bool PostMessageW(windowHandle window, std::uint32_t message, std::uintptr_t wParam, std::uintptr_t lParam) override;
  bool GetCursorPos(point* position) override;
  windowHandle WindowFromPoint(point position) override;
  windowHandle GetAncestor(windowHandle window, std::uint32_t flags) override;
  windowHandle GetForegroundWindow() override;
  bool SetForegroundWindow(windowHandle window) override;
  bool GetWindowRect(windowHandle window, rect* bounds) override;
  std::int32_t GetWindowLongW(windowHandle window, std::int32_t index) override;
  bool SetWindowPos(windowHandle window, windowHandle insertAfter, std::int32_t x, std::int32_t y, std::int32_t width,
                    std::int32_t height, std::uint32_t flags) override;
  monitorHandle MonitorFromWindow(windowHandle window, std::uint32_t flags) override;
  bool GetMonitorInfoW(monitorHandle monitor, monitorInfo* info) override;
  std::int16_t GetAsyncKeyState(std::int32_t key) override;
  menuHandle CreatePopupMenu() override;
  bool AppendMenuW(menuHandle menu, std::uint32_t flags, std::uintptr_t id, const char16_t* label) override;
  bool TrackPopupMenu(menuHandle menu, std::uint32_t flags, std::int32_t x, std::int32_t y,
                      windowHandle owner) override;
  bool DestroyMenu(menuHandle menu) override;
  bool Shell_NotifyIconW(std::uint32_t message, const notifyIconData& data) override;
  waitHandle CreateEventW(bool manualReset, bool initialState) override;
  bool SetEvent(waitHandle event) override;
  waitHandle CreateWaitableTimerExW(std::uint32_t flags) override;
  bool SetWaitableTimer(waitHandle timer, std::int64_t dueTime) override;
  std::uint32_t WaitForMultipleObjects(std::uint32_t count, const waitHandle* handles,
                                       std::uint32_t milliseconds) override;
  std::uint32_t MsgWaitForMultipleObjects(std::uint32_t count, const waitHandle* handles, std::uint32_t milliseconds,
                                          std::uint32_t wakeMask) override;
  bool PeekMessageW(msg* message, windowHandle window, std::uint32_t filterMin, std::uint32_t filterMax,
                    std::uint32_t remove) override;
  bool CloseHandle(waitHandle handle) override;
  bool GetGUIThreadInfo(std::uint32_t thread, guiThreadInfo* info) override;
  bool ClientToScreen(windowHandle window, point* position) override;
  std::uintptr_t SetWinEventHook(std::uint32_t eventMin, std::uint32_t eventMax, winEventProcFn proc,
                                 std::uint32_t flags) override;
  bool UnhookWinEvent(std::uintptr_t hook) override;
  bool accessibleLocation(windowHandle window, std::int32_t idObject, std::int32_t idChild, rect* bounds) override;
  // Out-of-context event hooks in place now.
  int winEventHooks();
  std::uint32_t timeBeginPeriod(std::uint32_t milliseconds) override;
  std::uint32_t timeEndPeriod(std::uint32_t milliseconds) override;
  bool MagInitialize() override;
  bool MagUninitialize() override;
  bool MagSetFullscreenTransform(float factor, std::int32_t xOffset, std::int32_t yOffset) override;
  bool MagSetFullscreenColorEffect(const magColorEffect& effect) override;
  std::string getEnv(const std::string& name) override;
  std::vector<std::string> environment() override;
  std::optional<std::string> findOnSearchPath(const std::string& program) override;
  bool launchProcess(const std::string& programPath, const std::vector<std::string>& args,
                     const std::vector<std::string>& environment, bool wait) override;
  char pathSeparator() override;
  bool readFile(const std::string& path, std::string* contents) override;
  void removeStaleTemporaries(const std::string& path) override;
  void createDirectories(const std::string& path) override;
  bool writeFile(const std::string& path, const std::string& contents) override;
  bool replaceFileAtomically(const std::string& path, const std::string& contents) override;
  void writeStdout(const std::string& text) override;
  void writeStderr(const std::string& text) override;

  // Makes the next replaceFileAtomically fail after writing this many bytes.
  void failNextReplaceAfter(std::size_t bytes);

 private:
  struct Window {
    rect bounds;
    std::uint32_t style = 0;
    windowHandle parent = 0;
    wndProcFn proc = nullptr;
  };
  struct Monitor {
    monitorHandle handle;
    rect bounds;
    rect work;
  };
  // An event or a waitable timer. Waits use real time.
  struct WaitObject {
    bool timer = false;
    bool manualReset = false;
    bool signalled = false;
    std::optional<std::chrono::steady_clock::time_point> due;  // an armed timer
  };
  struct EventHook {
    std::uint32_t eventMin;
    std::uint32_t eventMax;
    winEventProcFn proc;
    std::thread::id thread;
  };
  struct PendingEvent {
    std::uintptr_t hook;
    winEventProcFn proc;
    std::uint32_t event;
    windowHandle window;
    std::int32_t idObject;
  };
  void fireEvent(std::uint32_t event, windowHandle window, std::int32_t idObject) REQUIRES(mutex_);
  std::uint32_t waitLocked(std::uint32_t count, const waitHandle* handles, std::uint32_t milliseconds,
                           bool wakeOnEvents) REQUIRES(mutex_);
  struct HotkeyRegistration {
    windowHandle window;
    Hotkey combo;
  };

  void log(std::string entry) REQUIRES(mutex_);
  // Builds the entry only while the log is on: benchmarks turn it off and
  // must not pay for formatting it.
  template <typename... Args>
  void logCall(const char* name, const Args&... args) REQUIRES(mutex_) {
    if (logging_) log(sim::call(name, args...));
  }
  enum class OutputStream { kStdout, kStderr };
  // Appends to the captured text or writes to the real stream.
  void writeOutput(const std::string& text, OutputStream which) EXCLUDES(mutex_);
  bool magnifierCallAllowed() REQUIRES(mutex_);

  Mutex mutex_;
  CondVar messageArrived_;
  std::deque<std::string> log_ GUARDED_BY(mutex_);
  bool logging_ GUARDED_BY(mutex_) = true;
  std::vector<Monitor> monitors_ GUARDED_BY(mutex_);
  std::map<windowHandle, Window> windows_ GUARDED_BY(mutex_);
  std::vector<windowHandle> zOrder_ GUARDED_BY(mutex_);  // last is topmost
  windowHandle nextHandle_ GUARDED_BY(mutex_) = 0x100;
  windowHandle foreground_ GUARDED_BY(mutex_) = 0;
  point cursor_ GUARDED_BY(mutex_);
  std::set<std::int32_t> keysDown_ GUARDED_BY(mutex_);
  std::map<std::u16string, wndProcFn> classes_ GUARDED_BY(mutex_);
  std::map<std::int32_t, HotkeyRegistration> hotkeys_ GUARDED_BY(mutex_);
  std::vector<Hotkey> takenHotkeys_ GUARDED_BY(mutex_);
  std::deque<msg> queue_ GUARDED_BY(mutex_);
  bool quitPosted_ GUARDED_BY(mutex_) = false;
  std::optional<notifyIconData> trayIcon_ GUARDED_BY(mutex_);
  std::map<menuHandle, std::vector<MenuItem>> menus_ GUARDED_BY(mutex_);
  std::optional<ShownMenu> lastShownMenu_ GUARDED_BY(mutex_);
  std::uintptr_t nextMenuChoice_ GUARDED_BY(mutex_) = 0;
  bool magnifierAvailable_ GUARDED_BY(mutex_) = true;
  std::thread::id magnifierThread_ GUARDED_BY(mutex_);
  MagnifierView magnifier_ GUARDED_BY(mutex_);
  std::deque<std::chrono::steady_clock::time_point> transformTimes_ GUARDED_BY(mutex_);
  bool dpiContextExists_ GUARDED_BY(mutex_) = true;
  bool dpiContextAccepts_ GUARDED_BY(mutex_) = true;
  std::vector<std::string> env_ GUARDED_BY(mutex_);  // "NAME=value", in order
  bool captureOutput_ GUARDED_BY(mutex_) = false;
  std::string stdout_ GUARDED_BY(mutex_);
  std::string stderr_ GUARDED_BY(mutex_);
  std::function<void()> cursorReadHook_ GUARDED_BY(mutex_);
  std::size_t failNextReplaceAfter_ GUARDED_BY(mutex_) = static_cast<std::size_t>(-1);
  std::set<windowHandle> hungWindows_ GUARDED_BY(mutex_);
  windowHandle caretWindow_ GUARDED_BY(mutex_) = 0;
  rect caret_ GUARDED_BY(mutex_);  // screen coordinates
  windowHandle customCaretWindow_ GUARDED_BY(mutex_) = 0;
  rect customCaret_ GUARDED_BY(mutex_);
  windowHandle focus_ GUARDED_BY(mutex_) = 0;
  std::map<std::uintptr_t, EventHook> eventHooks_ GUARDED_BY(mutex_);
  std::uintptr_t nextHook_ GUARDED_BY(mutex_) = 0x9000;
  std::deque<PendingEvent> pendingEvents_ GUARDED_BY(mutex_);
  std::set<std::u16string> namedMutexes_ GUARDED_BY(mutex_);
  std::map<std::u16string, std::uint32_t> registeredMessages_ GUARDED_BY(mutex_);
  bool programIcon_ GUARDED_BY(mutex_) = true;
  int blockedMoves_ GUARDED_BY(mutex_) = 0;
  CondVar hungReleased_;
  std::map<waitHandle, WaitObject> waitObjects_ GUARDED_BY(mutex_);
  waitHandle nextWaitHandle_ GUARDED_BY(mutex_) = 0x7000;
  CondVar waitObjectsChanged_;
  int idleWaiters_ GUARDED_BY(mutex_) = 0;
  std::uint64_t waitsReturned_ GUARDED_BY(mutex_) = 0;
  bool highResolutionTimer_ GUARDED_BY(mutex_) = true;
  int raisedTimerResolutions_ GUARDED_BY(mutex_) = 0;
};

// Formats a float the shortest way that reads back the same ("1.35", "2").
std::string shortestFloat(float value);

}  // namespace vistrel
