// The operating system behind one interface: the Windows procedures the
// program calls, child processes, files and the environment. Abstract so the
// whole program can run on a simulated desktop on Linux; the build picks the
// implementation (Win32, or the simulated desktop) and nothing above this
// directory knows which one it got.
//
// Every method may be called from any thread unless its comment says
// otherwise. Results follow the Windows procedures: a BOOL result is true on
// success, handles are 0 when absent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "src/platform/types.h"

namespace vistrel {

class Platform {
 public:
  virtual ~Platform() = default;

  // kernel32: console.
  virtual std::uintptr_t GetStdHandle(std::int32_t which) = 0;
  virtual bool AttachConsole(std::uint32_t processId) = 0;

  // True iff user32.dll can be loaded.
  virtual bool user32Loaded() = 0;
  // Sets *found to whether the procedure exists; calls it only if it does.
  virtual bool SetProcessDpiAwarenessContext(std::intptr_t context, bool* found) = 0;
  virtual bool SetProcessDPIAware() = 0;

  // Windows and messages. The window and its queue belong to the thread that
  // created the window; GetMessageW and DispatchMessageW are called there only.
  virtual std::uint16_t RegisterClassExW(const wndClassEx& windowClass) = 0;
  virtual windowHandle CreateWindowExW(std::uint32_t exStyle, const char16_t* className, const char16_t* title,
                                       std::uint32_t style, std::int32_t x, std::int32_t y, std::int32_t width,
                                       std::int32_t height, windowHandle parent) = 0;
  virtual iconHandle LoadIconW(std::uintptr_t instance, std::uintptr_t name) = 0;
  // GetModuleHandleW(nullptr): the program's own module, whose resources
  // hold its icon.
  virtual std::uintptr_t programInstance() = 0;
  virtual windowHandle FindWindowW(const char16_t* className) = 0;
  // The session-wide identifier of a named message, 0 on failure.
  virtual std::uint32_t RegisterWindowMessageW(const char16_t* name) = 0;
  // Lets a message from a program of lower integrity through to the window.
  virtual bool ChangeWindowMessageFilterEx(windowHandle window, std::uint32_t message, std::uint32_t action) = 0;
  virtual bool RegisterHotKey(windowHandle window, std::int32_t id, std::uint32_t modifiers, std::uint32_t key) = 0;
  virtual bool UnregisterHotKey(windowHandle window, std::int32_t id) = 0;
  // Returns 0 on WM_QUIT, -1 on error, otherwise positive.
  virtual std::int32_t GetMessageW(msg* message, windowHandle window, std::uint32_t filterMin,
                                   std::uint32_t filterMax) = 0;
  virtual bool TranslateMessage(const msg& message) = 0;
  virtual std::uintptr_t DispatchMessageW(const msg& message) = 0;
  virtual std::uintptr_t DefWindowProcW(windowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                        std::uintptr_t lParam) = 0;
  virtual void PostQuitMessage(std::int32_t exitCode) = 0;
  // Queues a message for the window's thread and returns at once; any thread.
  virtual bool PostMessageW(windowHandle window, std::uint32_t message, std::uintptr_t wParam,
                            std::uintptr_t lParam) = 0;

  // Cursor, keys and window geometry.
  virtual bool GetCursorPos(point* position) = 0;
  virtual windowHandle WindowFromPoint(point position) = 0;
  virtual windowHandle GetAncestor(windowHandle window, std::uint32_t flags) = 0;
  virtual windowHandle GetForegroundWindow() = 0;
  virtual bool SetForegroundWindow(windowHandle window) = 0;
  virtual bool GetWindowRect(windowHandle window, rect* bounds) = 0;
  virtual std::int32_t GetWindowLongW(windowHandle window, std::int32_t index) = 0;
  virtual bool SetWindowPos(windowHandle window, windowHandle insertAfter, std::int32_t x, std::int32_t y,
                            std::int32_t width, std::int32_t height, std::uint32_t flags) = 0;
  virtual monitorHandle MonitorFromWindow(windowHandle window, std::uint32_t flags) = 0;
  virtual bool GetMonitorInfoW(monitorHandle monitor, monitorInfo* info) = 0;
  virtual std::int16_t GetAsyncKeyState(std::int32_t key) = 0;

  // Caret and keyboard focus. GetGUIThreadInfo with thread 0 reads the
  // foreground thread's.
  virtual bool GetGUIThreadInfo(std::uint32_t thread, guiThreadInfo* info) = 0;
  virtual bool ClientToScreen(windowHandle window, point* position) = 0;
  // An out-of-context hook: proc runs on the hooking thread while it
  // retrieves messages. 0 on failure.
  virtual std::uintptr_t SetWinEventHook(std::uint32_t eventMin, std::uint32_t eventMax, winEventProcFn proc,
                                         std::uint32_t flags) = 0;
  virtual bool UnhookWinEvent(std::uintptr_t hook) = 0;
  // The screen rectangle of the accessible object an event names
  // (AccessibleObjectFromEvent, then IAccessible::accLocation): where a
  // program that draws its own caret says that caret is.
  virtual bool accessibleLocation(windowHandle window, std::int32_t idObject, std::int32_t idChild, rect* bounds) = 0;

  // Menus and the notification area.
  virtual menuHandle CreatePopupMenu() = 0;
  virtual bool AppendMenuW(menuHandle menu, std::uint32_t flags, std::uintptr_t id, const char16_t* label) = 0;
  virtual bool TrackPopupMenu(menuHandle menu, std::uint32_t flags, std::int32_t x, std::int32_t y,
                              windowHandle owner) = 0;
  virtual bool DestroyMenu(menuHandle menu) = 0;
  virtual bool Shell_NotifyIconW(std::uint32_t message, const notifyIconData& data) = 0;

  // A named mutex, created or opened; *alreadyExisted tells which. The
  // handle is kept for the life of the process. 0 on failure.
  virtual waitHandle CreateMutexW(const char16_t* name, bool* alreadyExisted) = 0;

  // Waits (kernel32) and the system timer resolution (winmm). A wait blocks
  // only the calling thread.
  virtual waitHandle CreateEventW(bool manualReset, bool initialState) = 0;
  virtual bool SetEvent(waitHandle event) = 0;
  // A synchronization (auto-reset) timer; 0 when the flags are refused, as
  // CREATE_WAITABLE_TIMER_HIGH_RESOLUTION is before Windows 10 1803.
  virtual waitHandle CreateWaitableTimerExW(std::uint32_t flags) = 0;
  // Arms the timer once: dueTime in 100 ns units, negative for relative.
  // Arming also clears the timer's signal.
  virtual bool SetWaitableTimer(waitHandle timer, std::int64_t dueTime) = 0;
  // Waits for any one of the handles; WAIT_OBJECT_0 + its index, WAIT_TIMEOUT
  // or WAIT_FAILED. The lowest signalled index wins.
  virtual std::uint32_t WaitForMultipleObjects(std::uint32_t count, const waitHandle* handles,
                                               std::uint32_t milliseconds) = 0;
  // As WaitForMultipleObjects, but also ends with WAIT_OBJECT_0 + count
  // when input of wakeMask arrives in the calling thread's queue.
  virtual std::uint32_t MsgWaitForMultipleObjects(std::uint32_t count, const waitHandle* handles,
                                                  std::uint32_t milliseconds, std::uint32_t wakeMask) = 0;
  // Takes one message of the calling thread's, running hook procedures
  // due on it; false when there is none.
  virtual bool PeekMessageW(msg* message, windowHandle window, std::uint32_t filterMin, std::uint32_t filterMax,
                            std::uint32_t remove) = 0;
  virtual bool CloseHandle(waitHandle handle) = 0;
  virtual std::uint32_t timeBeginPeriod(std::uint32_t milliseconds) = 0;
  virtual std::uint32_t timeEndPeriod(std::uint32_t milliseconds) = 0;

  // magnification.dll. Only the view thread (src/stage/view.cc) calls these:
  // the full-screen magnifier accepts calls only from the thread that
  // initialised it.
  virtual bool MagInitialize() = 0;
  virtual bool MagUninitialize() = 0;
  virtual bool MagSetFullscreenTransform(float factor, std::int32_t xOffset, std::int32_t yOffset) = 0;
  virtual bool MagSetFullscreenColorEffect(const magColorEffect& effect) = 0;

  // Environment. The value of a variable, empty when unset.
  virtual std::string getEnv(const std::string& name) = 0;
  // The whole environment as "NAME=value" entries, in UTF-8.
  virtual std::vector<std::string> environment() = 0;

  // Child processes. Finds a program in the directories of PATH only (with
  // the PATHEXT extensions on Windows); never in the current directory, the
  // program's own directory or a relative PATH entry. Returns the full path.
  virtual std::optional<std::string> findOnSearchPath(const std::string& program) = 0;
  // Starts the program at programPath (a full path) with the arguments and
  // the given environment ("NAME=value" entries), standard handles on the
  // null device. With wait, returns once the child has exited. Returns true
  // iff the child was started.
  virtual bool launchProcess(const std::string& programPath, const std::vector<std::string>& args,
                             const std::vector<std::string>& environment, bool wait) = 0;

  // Files. Paths are UTF-8 in the platform's own syntax.
  virtual char pathSeparator() = 0;
  // Returns true iff path is a regular file (a disk file on Windows) of at
  // most kMaxReadFileBytes and it was read whole into *contents. Anything
  // else (a pipe, a device, a huge file) is unusable, never waited on.
  static constexpr std::size_t kMaxReadFileBytes = 1024 * 1024;
  virtual bool readFile(const std::string& path, std::string* contents) = 0;
  // Removes the temporary files that replaceFileAtomically left beside path
  // when a process died during a save ("<name>.tmp-*").
  virtual void removeStaleTemporaries(const std::string& path) = 0;
  // Creates the directory and its missing parents; failures are ignored.
  virtual void createDirectories(const std::string& path) = 0;
  // Creates or truncates the file and writes contents.
  virtual bool writeFile(const std::string& path, const std::string& contents) = 0;
  // Replaces the file's contents all at once: the file holds either its old
  // or its new contents whatever happens during the write, and no temporary
  // file is left behind. Fails, leaving the file untouched, when it exists
  // and is read-only. A symbolic link is followed (its target is replaced),
  // and the file keeps its permissions (on Windows, its attributes and
  // security).
  virtual bool replaceFileAtomically(const std::string& path, const std::string& contents) = 0;

  // Standard output and error; failures are ignored.
  virtual void writeStdout(const std::string& text) = 0;
  virtual void writeStderr(const std::string& text) = 0;
};

// The platform the program runs on. Never null.
Platform& platform();

// The implementation the build chose; defined by it.
Platform& defaultPlatform();

// Replaces the platform for the rest of the process (nullptr: back to the
// default). For tests and the host program; call before other threads use it.
void setPlatform(Platform* replacement);

}  // namespace vistrel
