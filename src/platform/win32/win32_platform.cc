// The Platform on Windows: each Windows procedure resolved at run time from
// its system DLL (win32_procs.h), with the program's mirror records passed
// where Windows expects its own structures. The layouts are checked against
// the Windows headers below.
#include <windows.h>
// After windows.h, which they need.
#include <magnification.h>
#include <oleacc.h>
#include <shellapi.h>

#include <cstddef>

#include "src/platform/platform.h"
#include "src/platform/win32/win32_procs.h"
#include "src/platform/win32/win32_system.h"

namespace vistrel {

// Compares a field's offset and its size, so a mirror that drifts from the Windows structure stops
// the build instead of handing Windows misplaced data. The field types themselves are not
// compared.
#define VISTREL_SAME_FIELD(Mirror, mirrorField, Native, nativeField)              \
  static_assert(offsetof(Mirror, mirrorField) == offsetof(Native, nativeField) && \
                sizeof(Mirror::mirrorField) == sizeof(Native::nativeField))

// These two are passed by pointer cast as well, so the sizes must agree for Windows to stay inside
// the caller's record.
static_assert(sizeof(rect) == sizeof(RECT) && sizeof(point) == sizeof(POINT));
static_assert(sizeof(monitorInfo) == sizeof(MONITORINFO));
// The total size would not reveal the work area and the full monitor area changing places, since
// both are rectangles; the offset does.
VISTREL_SAME_FIELD(monitorInfo, RcWork, MONITORINFO, rcWork);
static_assert(sizeof(magColorEffect) == sizeof(MAGCOLOREFFECT));
static_assert(sizeof(wndClassEx) == sizeof(WNDCLASSEXW));
// The class record mixes 4-byte integers with pointers, so the checked fields are spread along it
// to catch a shift in the middle as well as at the end.
VISTREL_SAME_FIELD(wndClassEx, LpfnWndProc, WNDCLASSEXW, lpfnWndProc);
VISTREL_SAME_FIELD(wndClassEx, HInstance, WNDCLASSEXW, hInstance);
VISTREL_SAME_FIELD(wndClassEx, LpszClassName, WNDCLASSEXW, lpszClassName);
VISTREL_SAME_FIELD(wndClassEx, HIconSm, WNDCLASSEXW, hIconSm);
static_assert(sizeof(msg) == sizeof(MSG));
// In a 64-bit build, padding follows the 4-byte message number so that this field starts on an
// 8-byte boundary. The mirror must have the same gap.
VISTREL_SAME_FIELD(msg, WParam, MSG, wParam);
VISTREL_SAME_FIELD(msg, Time, MSG, time);
VISTREL_SAME_FIELD(msg, Pt, MSG, pt);
// 976 bytes is the full structure with 8-byte pointers. A build with 4-byte pointers gets a
// smaller one and stops here.
static_assert(sizeof(notifyIconData) == sizeof(NOTIFYICONDATAW) && sizeof(NOTIFYICONDATAW) == 976);
static_assert(sizeof(guiThreadInfo) == sizeof(GUITHREADINFO));
// The focus, the caret window and the caret rectangle are what a reader of the caret needs, so
// their places are pinned one by one.
VISTREL_SAME_FIELD(guiThreadInfo, HwndFocus, GUITHREADINFO, hwndFocus);
VISTREL_SAME_FIELD(guiThreadInfo, HwndCaret, GUITHREADINFO, hwndCaret);
VISTREL_SAME_FIELD(guiThreadInfo, RcCaret, GUITHREADINFO, rcCaret);
// The text arrays make up most of this record, and one of a wrong length would move everything
// after it. Checking the fields on both sides of each array shows where a mismatch begins.
VISTREL_SAME_FIELD(notifyIconData, HWnd, NOTIFYICONDATAW, hWnd);
VISTREL_SAME_FIELD(notifyIconData, UCallbackMessage, NOTIFYICONDATAW, uCallbackMessage);
VISTREL_SAME_FIELD(notifyIconData, HIcon, NOTIFYICONDATAW, hIcon);
VISTREL_SAME_FIELD(notifyIconData, SzTip, NOTIFYICONDATAW, szTip);
VISTREL_SAME_FIELD(notifyIconData, DwState, NOTIFYICONDATAW, dwState);
VISTREL_SAME_FIELD(notifyIconData, SzInfo, NOTIFYICONDATAW, szInfo);
VISTREL_SAME_FIELD(notifyIconData, UVersion, NOTIFYICONDATAW, uVersion);
VISTREL_SAME_FIELD(notifyIconData, SzInfoTitle, NOTIFYICONDATAW, szInfoTitle);
VISTREL_SAME_FIELD(notifyIconData, DwInfoFlags, NOTIFYICONDATAW, dwInfoFlags);
VISTREL_SAME_FIELD(notifyIconData, GuidItem, NOTIFYICONDATAW, guidItem);
VISTREL_SAME_FIELD(notifyIconData, HBalloonIcon, NOTIFYICONDATAW, hBalloonIcon);

namespace {

using win32::procedure;
using win32::SystemDll;

// Handles travel through Platform as plain integers, which lets callers do without the Windows
// headers. This turns one back into the handle type a procedure expects, with 0 becoming null.
template <typename T>
T handleOf(std::uintptr_t value) {
  return reinterpret_cast<T>(value);
}

// Takes any handle type that is a pointer, as these convert to const void* by themselves. Null
// becomes 0, the failure value callers test for.
std::uintptr_t valueOf(const void* handle) { return reinterpret_cast<std::uintptr_t>(handle); }

// TIMERR_NOCANDO from mmsystem.h, which the lean Windows headers leave out.
constexpr UINT kTimerNoCanDo = 97;

// Accessibility objects are COM objects: the thread that asks for them
// needs COM, once. It stays initialised for the thread's life.
bool comReadyOnThisThread() {
  thread_local int state = 0;  // 0 not tried, 1 ready, -1 failed
  if (state == 0) {
    // The procedure is looked up once for the whole process, while the state above is kept for
    // each thread.
    static const auto initialize =
        win32::procedure<HRESULT(WINAPI*)(LPVOID, DWORD)>(win32::SystemDll::kOle32, "CoInitializeEx");
    HRESULT result = initialize ? initialize(nullptr, COINIT_APARTMENTTHREADED) : E_FAIL;
    // Success includes the answer that COM was already initialised here. RPC_E_CHANGED_MODE means
    // the thread already runs COM under another threading model, which still allows calls. A real
    // failure is remembered and not tried again on this thread.
    state = (SUCCEEDED(result) || result == RPC_E_CHANGED_MODE) ? 1 : -1;
  }
  return state == 1;
}

// Takes the pointer's type from the Windows declaration, so a call with wrong arguments does not
// compile, while decltype alone creates no link-time reference. The leading :: is needed because
// the methods carry the same names. The static makes the lookup happen once, on the first call.
#define VISTREL_PROC(dll, name) static const auto fn = procedure<decltype(&::name)>(SystemDll::dll, #name)
// For a method that needs a second procedure, since the other macro can declare fn only once in a
// scope.
#define VISTREL_PROC_AS(var, dll, name) static const auto var = procedure<decltype(&::name)>(SystemDll::dll, #name)

// Passes each call on to Windows, converting handles, strings and records on the way. A procedure
// that could not be resolved gives the method's ordinary failure value, such as 0, false or
// WAIT_FAILED, so callers handle an absent procedure and a refused call alike.
class Win32Platform final : public Platform {
 public:
  std::uintptr_t GetStdHandle(std::int32_t which) override {
    VISTREL_PROC(kKernel32, GetStdHandle);
    if (!fn) return 0;
    HANDLE handle = fn(static_cast<DWORD>(which));
    // Windows has two ways to say there is no handle, null and INVALID_HANDLE_VALUE. Both come out
    // as 0.
    return handle == INVALID_HANDLE_VALUE ? 0 : valueOf(handle);
  }

  bool AttachConsole(std::uint32_t processId) override {
    VISTREL_PROC(kKernel32, AttachConsole);
    return fn && fn(processId);
  }

  bool user32Loaded() override { return win32::systemModule(SystemDll::kUser32) != nullptr; }

  bool SetProcessDpiAwarenessContext(std::intptr_t context, bool* found) override {
    using Fn = BOOL(WINAPI*)(HANDLE);  // DPI_AWARENESS_CONTEXT is a handle
    // The type is written out by hand with a plain HANDLE. The separate found result tells a
    // Windows without this procedure from one that refused the setting, which the return value
    // alone cannot.
    static const auto fn = procedure<Fn>(SystemDll::kUser32, "SetProcessDpiAwarenessContext");
    *found = fn != nullptr;
    return fn && fn(reinterpret_cast<HANDLE>(context));
  }

  bool SetProcessDPIAware() override {
    VISTREL_PROC(kUser32, SetProcessDPIAware);
    return fn && fn();
  }

  // The record goes over by cast, which the layout checks above make possible. The caller must
  // have filled in the structure's size field, and 0 means the class was not registered.
  std::uint16_t RegisterClassExW(const wndClassEx& windowClass) override {
    VISTREL_PROC(kUser32, RegisterClassExW);
    return fn ? fn(reinterpret_cast<const WNDCLASSEXW*>(&windowClass)) : 0;
  }

  windowHandle CreateWindowExW(std::uint32_t exStyle, const char16_t* className, const char16_t* title,
                               std::uint32_t style, std::int32_t x, std::int32_t y, std::int32_t width,
                               std::int32_t height, windowHandle parent) override {
    VISTREL_PROC(kUser32, CreateWindowExW);
    if (!fn) return 0;
    // char16_t and the Windows wchar_t are both 16 bits wide, so the text needs no conversion. The
    // three nulls are the menu, the instance and the creation parameter; a window procedure
    // therefore gets no pointer of its own in WM_CREATE.
    return valueOf(fn(exStyle, reinterpret_cast<LPCWSTR>(className), reinterpret_cast<LPCWSTR>(title), style, x, y,
                      width, height, handleOf<HWND>(parent), nullptr, nullptr, nullptr));
  }

  // The name is an integer because Windows accepts a resource number in place of a pointer to a
  // string.
  iconHandle LoadIconW(std::uintptr_t instance, std::uintptr_t name) override {
    VISTREL_PROC(kUser32, LoadIconW);
    return fn ? valueOf(fn(handleOf<HINSTANCE>(instance), reinterpret_cast<LPCWSTR>(name))) : 0;
  }

  std::uintptr_t programInstance() override {
    VISTREL_PROC(kKernel32, GetModuleHandleW);
    // A null module name asks for the program's own executable, not for a DLL.
    return fn ? valueOf(fn(nullptr)) : 0;
  }

  windowHandle FindWindowW(const char16_t* className) override {
    VISTREL_PROC(kUser32, FindWindowW);
    // The null title matches any title, so the class name alone decides.
    return fn ? valueOf(fn(reinterpret_cast<LPCWSTR>(className), nullptr)) : 0;
  }

  std::uint32_t RegisterWindowMessageW(const char16_t* name) override {
    VISTREL_PROC(kUser32, RegisterWindowMessageW);
    return fn ? fn(reinterpret_cast<LPCWSTR>(name)) : 0;
  }

  bool ChangeWindowMessageFilterEx(windowHandle window, std::uint32_t message, std::uint32_t action) override {
    VISTREL_PROC(kUser32, ChangeWindowMessageFilterEx);
    // The last argument could receive details of the outcome; null leaves just success or failure.
    return fn && fn(handleOf<HWND>(window), message, action, nullptr);
  }

  waitHandle CreateMutexW(const char16_t* name, bool* alreadyExisted) override {
    VISTREL_PROC(kKernel32, CreateMutexW);
    // Both procedures are resolved before the mutex is created, because a lookup between the
    // creation and the question could overwrite the thread's last error.
    VISTREL_PROC_AS(getLastError, kKernel32, GetLastError);
    *alreadyExisted = false;
    if (!fn) return 0;
    HANDLE mutex = fn(nullptr, FALSE, reinterpret_cast<LPCWSTR>(name));
    *alreadyExisted = mutex && getLastError && getLastError() == ERROR_ALREADY_EXISTS;
    return valueOf(mutex);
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
    // -1 is the error result of GetMessageW. Returning 0 would look like WM_QUIT and end a message
    // loop as if the program had been asked to quit.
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
    // The result is signed in Windows and unsigned here; the cast keeps its bits, so a negative
    // result survives the way back.
    return static_cast<std::uintptr_t>(
        fn(handleOf<HWND>(window), message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam)));
  }

  void PostQuitMessage(std::int32_t exitCode) override {
    VISTREL_PROC(kUser32, PostQuitMessage);
    if (fn) fn(exitCode);
  }

  bool PostMessageW(windowHandle window, std::uint32_t message, std::uintptr_t wParam, std::uintptr_t lParam) override {
    VISTREL_PROC(kUser32, PostMessageW);
    // True means only that the message was queued. The post fails if the window is gone or its
    // queue is full, and WindowTaskQueue relies on that answer.
    return fn && fn(handleOf<HWND>(window), message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
  }

  bool GetCursorPos(point* position) override {
    VISTREL_PROC(kUser32, GetCursorPos);
    return fn && fn(reinterpret_cast<POINT*>(position));
  }

  windowHandle WindowFromPoint(point position) override {
    VISTREL_PROC(kUser32, WindowFromPoint);
    // Windows takes this point by value, so a POINT is built from the two coordinates instead of
    // casting a pointer.
    return fn ? valueOf(fn(POINT{position.X, position.Y})) : 0;
  }

  windowHandle GetAncestor(windowHandle window, std::uint32_t flags) override {
    VISTREL_PROC(kUser32, GetAncestor);
    return fn ? valueOf(fn(handleOf<HWND>(window), flags)) : 0;
  }

  windowHandle GetForegroundWindow() override {
    VISTREL_PROC(kUser32, GetForegroundWindow);
    // Windows may report no foreground window, for instance while activation is changing, so
    // callers must expect 0 even when the procedure exists.
    return fn ? valueOf(fn()) : 0;
  }

  bool SetForegroundWindow(windowHandle window) override {
    VISTREL_PROC(kUser32, SetForegroundWindow);
    return fn && fn(handleOf<HWND>(window));
  }

  bool GetWindowRect(windowHandle window, rect* bounds) override {
    VISTREL_PROC(kUser32, GetWindowRect);
    return fn && fn(handleOf<HWND>(window), reinterpret_cast<RECT*>(bounds));
  }

  std::int32_t GetWindowLongW(windowHandle window, std::int32_t index) override {
    VISTREL_PROC(kUser32, GetWindowLongW);
    // 0 can mean a missing procedure, a failed call or a value that really is 0; the result does
    // not say which.
    return fn ? fn(handleOf<HWND>(window), index) : 0;
  }

  // insertAfter is either a window or one of the special values such as HWND_TOPMOST, which is -1
  // and passes through the integer form unchanged.
  bool SetWindowPos(windowHandle window, windowHandle insertAfter, std::int32_t x, std::int32_t y, std::int32_t width,
                    std::int32_t height, std::uint32_t flags) override {
    VISTREL_PROC(kUser32, SetWindowPos);
    return fn && fn(handleOf<HWND>(window), handleOf<HWND>(insertAfter), x, y, width, height, flags);
  }

  monitorHandle MonitorFromWindow(windowHandle window, std::uint32_t flags) override {
    VISTREL_PROC(kUser32, MonitorFromWindow);
    return fn ? valueOf(fn(handleOf<HWND>(window), flags)) : 0;
  }

  bool GetMonitorInfoW(monitorHandle monitor, monitorInfo* info) override {
    VISTREL_PROC(kUser32, GetMonitorInfoW);
    // Windows reads the structure's size field first and fails if it is wrong, so the caller must
    // set it before the call.
    return fn && fn(handleOf<HMONITOR>(monitor), reinterpret_cast<MONITORINFO*>(info));
  }

  // The top bit says the key is down now, so in this signed type a held key reads as negative.
  std::int16_t GetAsyncKeyState(std::int32_t key) override {
    VISTREL_PROC(kUser32, GetAsyncKeyState);
    return fn ? fn(key) : 0;
  }

  // Thread 0 asks about the foreground thread. As with the monitor record, the caller sets the
  // size field beforehand.
  bool GetGUIThreadInfo(std::uint32_t thread, guiThreadInfo* info) override {
    VISTREL_PROC(kUser32, GetGUIThreadInfo);
    return fn && fn(thread, reinterpret_cast<GUITHREADINFO*>(info));
  }

  bool ClientToScreen(windowHandle window, point* position) override {
    VISTREL_PROC(kUser32, ClientToScreen);
    // The point is converted in place: it goes in relative to the window's client area and comes
    // back in screen coordinates.
    return fn && fn(handleOf<HWND>(window), reinterpret_cast<POINT*>(position));
  }

  std::uintptr_t SetWinEventHook(std::uint32_t eventMin, std::uint32_t eventMax, winEventProcFn proc,
                                 std::uint32_t flags) override {
    VISTREL_PROC(kUser32, SetWinEventHook);
    // Process 0 and thread 0 listen to the whole desktop. With no module given, the flags must ask
    // for out-of-context delivery, where the procedure runs on the thread that set the hook while
    // it retrieves messages.
    return fn ? valueOf(fn(eventMin, eventMax, nullptr, reinterpret_cast<WINEVENTPROC>(proc), 0, 0, flags)) : 0;
  }

  // Windows expects this call on the same thread that set the hook.
  bool UnhookWinEvent(std::uintptr_t hook) override {
    VISTREL_PROC(kUser32, UnhookWinEvent);
    return fn && fn(handleOf<HWINEVENTHOOK>(hook));
  }

  bool accessibleLocation(windowHandle window, std::int32_t idObject, std::int32_t idChild, rect* bounds) override {
    VISTREL_PROC(kOleacc, AccessibleObjectFromEvent);
    VISTREL_PROC_AS(variantClear, kOleaut32, VariantClear);
    // Everything is checked before the object is requested, so that it is never obtained without
    // the means to clean up after it. COM is prepared last, only when both procedures exist.
    if (!fn || !variantClear || !comReadyOnThisThread()) return false;
    IAccessible* object = nullptr;
    VARIANT child;
    // Marks the variant as empty, so it has a defined state before Windows fills it in.
    child.vt = VT_EMPTY;
    if (FAILED(fn(handleOf<HWND>(window), idObject, idChild, &object, &child)) || !object) return false;
    long left = 0, top = 0, width = 0, height = 0;
    // The child goes back to the object it came with, because one object can answer for several
    // simple elements.
    bool found = SUCCEEDED(object->accLocation(&left, &top, &width, &height, child));
    object->Release();
    // Cleared only after accLocation, which still needs it, and on both outcomes, since the
    // variant may hold a reference.
    variantClear(&child);
    // Accessibility gives a width and height where rect holds edges: left 100, top 200, width 2
    // and height 20 become 100, 200, 102, 220. On failure bounds is left as it was.
    if (found) *bounds = rect{left, top, left + width, top + height};
    return found;
  }

  menuHandle CreatePopupMenu() override {
    VISTREL_PROC(kUser32, CreatePopupMenu);
    return fn ? valueOf(fn()) : 0;
  }

  // The id is as wide as a pointer because, with MF_POPUP, Windows reads it as the handle of a
  // submenu.
  bool AppendMenuW(menuHandle menu, std::uint32_t flags, std::uintptr_t id, const char16_t* label) override {
    VISTREL_PROC(kUser32, AppendMenuW);
    return fn && fn(handleOf<HMENU>(menu), flags, id, reinterpret_cast<LPCWSTR>(label));
  }

  bool TrackPopupMenu(menuHandle menu, std::uint32_t flags, std::int32_t x, std::int32_t y,
                      windowHandle owner) override {
    VISTREL_PROC(kUser32, TrackPopupMenu);
    // The 0 is a reserved argument and the null an ignored rectangle. The result shrinks to a
    // bool, so with TPM_RETURNCMD it would say that something was chosen but not which id.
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

  waitHandle CreateEventW(bool manualReset, bool initialState) override {
    VISTREL_PROC(kKernel32, CreateEventW);
    // The event has default security and no name, so other processes cannot open it by name.
    return fn ? valueOf(fn(nullptr, manualReset, initialState, nullptr)) : 0;
  }

  bool SetEvent(waitHandle event) override {
    VISTREL_PROC(kKernel32, SetEvent);
    return fn && fn(handleOf<HANDLE>(event));
  }

  waitHandle CreateWaitableTimerExW(std::uint32_t flags) override {
    VISTREL_PROC(kKernel32, CreateWaitableTimerExW);
    // Only the access the program uses: arming the timer and waiting on it.
    return fn ? valueOf(fn(nullptr, nullptr, flags, TIMER_MODIFY_STATE | SYNCHRONIZE)) : 0;
  }

  bool SetWaitableTimer(waitHandle timer, std::int64_t dueTime) override {
    VISTREL_PROC(kKernel32, SetWaitableTimer);
    LARGE_INTEGER due;
    due.QuadPart = dueTime;
    // Period 0 makes the timer fire once per call, which is why it is armed again for each tick.
    // No completion routine runs, and FALSE leaves a suspended computer asleep.
    return fn && fn(handleOf<HANDLE>(timer), &due, 0, nullptr, nullptr, FALSE);
  }

  std::uint32_t WaitForMultipleObjects(std::uint32_t count, const waitHandle* handles,
                                       std::uint32_t milliseconds) override {
    VISTREL_PROC(kKernel32, WaitForMultipleObjects);
    // Checked before the copy, because the array below holds exactly MAXIMUM_WAIT_OBJECTS handles.
    // Windows rejects an empty list as well.
    if (!fn || count == 0 || count > MAXIMUM_WAIT_OBJECTS) return WAIT_FAILED;
    HANDLE native[MAXIMUM_WAIT_OBJECTS];
    for (std::uint32_t i = 0; i < count; ++i) native[i] = handleOf<HANDLE>(handles[i]);
    // FALSE ends the wait when any one handle is signalled, and the result then carries the lowest
    // signalled index.
    return fn(count, native, FALSE, milliseconds);
  }

  std::uint32_t MsgWaitForMultipleObjects(std::uint32_t count, const waitHandle* handles, std::uint32_t milliseconds,
                                          std::uint32_t wakeMask) override {
    VISTREL_PROC(kUser32, MsgWaitForMultipleObjects);
    // One handle fewer than in the plain wait, since Windows keeps a place for the message queue.
    // No handles at all is allowed here: the wait is then for messages alone. With two handles, a
    // message gives WAIT_OBJECT_0 + 2.
    if (!fn || count > MAXIMUM_WAIT_OBJECTS - 1) return WAIT_FAILED;
    HANDLE native[MAXIMUM_WAIT_OBJECTS];
    for (std::uint32_t i = 0; i < count; ++i) native[i] = handleOf<HANDLE>(handles[i]);
    return fn(count, native, FALSE, milliseconds, wakeMask);
  }

  bool PeekMessageW(msg* message, windowHandle window, std::uint32_t filterMin, std::uint32_t filterMax,
                    std::uint32_t remove) override {
    VISTREL_PROC(kUser32, PeekMessageW);
    // False covers both an empty queue and a missing procedure, so a loop that drains the queue
    // ends either way.
    return fn && fn(reinterpret_cast<MSG*>(message), handleOf<HWND>(window), filterMin, filterMax, remove);
  }

  bool CloseHandle(waitHandle handle) override {
    VISTREL_PROC(kKernel32, CloseHandle);
    return fn && fn(handleOf<HANDLE>(handle));
  }

  std::uint32_t timeBeginPeriod(std::uint32_t milliseconds) override {
    static const auto fn = procedure<UINT(WINAPI*)(UINT)>(SystemDll::kWinmm, "timeBeginPeriod");
    // Any value other than TIMERR_NOERROR tells TickTimer that the resolution was not raised, so
    // it will not try to lower it later.
    return fn ? fn(milliseconds) : kTimerNoCanDo;
  }

  // Must be given the same value as the matching timeBeginPeriod; Windows pairs the two calls by
  // it.
  std::uint32_t timeEndPeriod(std::uint32_t milliseconds) override {
    static const auto fn = procedure<UINT(WINAPI*)(UINT)>(SystemDll::kWinmm, "timeEndPeriod");
    return fn ? fn(milliseconds) : kTimerNoCanDo;
  }

  bool MagInitialize() override {
    static const auto fn = procedure<BOOL(WINAPI*)()>(SystemDll::kMagnification, "MagInitialize");
    return fn && fn();  // no magnification.dll: the magnifier is simply not ready
  }

  bool MagUninitialize() override {
    static const auto fn = procedure<BOOL(WINAPI*)()>(SystemDll::kMagnification, "MagUninitialize");
    return fn && fn();
  }

  bool MagSetFullscreenTransform(float factor, std::int32_t xOffset, std::int32_t yOffset) override {
    static const auto fn =
        procedure<BOOL(WINAPI*)(float, int, int)>(SystemDll::kMagnification, "MagSetFullscreenTransform");
    return fn && fn(factor, xOffset, yOffset);
  }

  bool MagSetFullscreenColorEffect(const magColorEffect& effect) override {
    static const auto fn =
        procedure<BOOL(WINAPI*)(MAGCOLOREFFECT*)>(SystemDll::kMagnification, "MagSetFullscreenColorEffect");
    // Windows declares the parameter without const, hence the cast. The matrix is handed over in
    // place, resting on the size check at the top.
    return fn && fn(const_cast<MAGCOLOREFFECT*>(reinterpret_cast<const MAGCOLOREFFECT*>(&effect)));
  }

  std::string getEnv(const std::string& name) override { return win32::getEnv(name); }
  std::vector<std::string> environment() override { return win32::environment(); }
  std::optional<std::string> findOnSearchPath(const std::string& program) override {
    return win32::findOnSearchPath(program);
  }
  bool launchProcess(const std::string& programPath, const std::vector<std::string>& args,
                     const std::vector<std::string>& environment, bool wait) override {
    return win32::launchProcess(programPath, args, environment, wait);
  }
  char pathSeparator() override { return '\\'; }
  // The size limit is added here, so callers of Platform neither pass one nor choose it.
  bool readFile(const std::string& path, std::string* contents) override {
    return win32::readFile(path, contents, kMaxReadFileBytes);
  }
  void removeStaleTemporaries(const std::string& path) override { win32::removeStaleTemporaries(path); }
  void createDirectories(const std::string& path) override { win32::createDirectories(path); }
  bool writeFile(const std::string& path, const std::string& contents) override {
    return win32::writeFile(path, contents);
  }
  bool replaceFileAtomically(const std::string& path, const std::string& contents) override {
    return win32::replaceFileAtomically(path, contents);
  }
  void writeStdout(const std::string& text) override { win32::writeStdHandle(STD_OUTPUT_HANDLE, text); }
  void writeStderr(const std::string& text) override { win32::writeStdHandle(STD_ERROR_HANDLE, text); }
};

}  // namespace

Platform& defaultPlatform() {
  // Created on the first call, which C++ makes safe even if several threads arrive together, and
  // kept until the program exits. Callers borrow the reference and must not delete it.
  static Win32Platform instance;
  return instance;
}

}  // namespace vistrel
