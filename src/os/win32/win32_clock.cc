// The Clock on Windows: kernel32's events and waitable timers, and winmm's
// timer resolution.
#include <windows.h>

#include "src/os/win32/win32_calls.h"
#include "src/os/win32/win32_os.h"

namespace vistrel {
namespace {

using win32::handleOf;
using win32::procedure;
using win32::SystemDll;
using win32::valueOf;

// TIMERR_NOCANDO from mmsystem.h, which the lean Windows headers leave out.
constexpr UINT kTimerNoCanDo = 97;

class Win32Clock final : public Clock {
 public:
  waitHandle CreateEventW(bool manualReset, bool initialState) override {
    VISTREL_PROC(kKernel32, CreateEventW);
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
    return fn && fn(handleOf<HANDLE>(timer), &due, 0, nullptr, nullptr, FALSE);
  }

  std::uint32_t WaitForMultipleObjects(std::uint32_t count, const waitHandle* handles,
                                       std::uint32_t milliseconds) override {
    VISTREL_PROC(kKernel32, WaitForMultipleObjects);
    if (!fn || count == 0 || count > MAXIMUM_WAIT_OBJECTS) return WAIT_FAILED;
    HANDLE native[MAXIMUM_WAIT_OBJECTS];
    for (std::uint32_t i = 0; i < count; ++i) native[i] = handleOf<HANDLE>(handles[i]);
    return fn(count, native, FALSE, milliseconds);
  }

  std::uint32_t MsgWaitForMultipleObjects(std::uint32_t count, const waitHandle* handles, std::uint32_t milliseconds,
                                          std::uint32_t wakeMask) override {
    VISTREL_PROC(kUser32, MsgWaitForMultipleObjects);
    if (!fn || count > MAXIMUM_WAIT_OBJECTS - 1) return WAIT_FAILED;
    HANDLE native[MAXIMUM_WAIT_OBJECTS];
    for (std::uint32_t i = 0; i < count; ++i) native[i] = handleOf<HANDLE>(handles[i]);
    return fn(count, native, FALSE, milliseconds, wakeMask);
  }

  bool CloseHandle(waitHandle handle) override {
    VISTREL_PROC(kKernel32, CloseHandle);
    return fn && fn(handleOf<HANDLE>(handle));
  }

  std::uint32_t timeBeginPeriod(std::uint32_t milliseconds) override {
    static const auto fn = procedure<UINT(WINAPI*)(UINT)>(SystemDll::kWinmm, "timeBeginPeriod");
    return fn ? fn(milliseconds) : kTimerNoCanDo;
  }

  std::uint32_t timeEndPeriod(std::uint32_t milliseconds) override {
    static const auto fn = procedure<UINT(WINAPI*)(UINT)>(SystemDll::kWinmm, "timeEndPeriod");
    return fn ? fn(milliseconds) : kTimerNoCanDo;
  }
};

}  // namespace

Clock& win32Clock() {
  static Win32Clock instance;
  return instance;
}

}  // namespace vistrel
