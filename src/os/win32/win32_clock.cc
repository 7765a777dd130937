// The Clock on Windows: kernel32's events and waitable timers, linked
// directly, and winmm's timer resolution, looked up on first use (needed
// only where the high-resolution timer is refused) and reported as
// TIMERR_NOCANDO when missing.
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
    return valueOf(::CreateEventW(nullptr, manualReset, initialState, nullptr));
  }

  bool SetEvent(waitHandle event) override { return ::SetEvent(handleOf<HANDLE>(event)); }

  waitHandle CreateWaitableTimerExW(std::uint32_t flags) override {
    // Only the access the program uses: arming the timer and waiting on it.
    return valueOf(::CreateWaitableTimerExW(nullptr, nullptr, flags, TIMER_MODIFY_STATE | SYNCHRONIZE));
  }

  bool SetWaitableTimer(waitHandle timer, std::int64_t dueTime) override {
    LARGE_INTEGER due;
    due.QuadPart = dueTime;
    return ::SetWaitableTimer(handleOf<HANDLE>(timer), &due, 0, nullptr, nullptr, FALSE);
  }

  std::uint32_t WaitForMultipleObjects(std::uint32_t count, const waitHandle* handles,
                                       std::uint32_t milliseconds) override {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS) return WAIT_FAILED;
    HANDLE native[MAXIMUM_WAIT_OBJECTS];
    for (std::uint32_t i = 0; i < count; ++i) native[i] = handleOf<HANDLE>(handles[i]);
    return ::WaitForMultipleObjects(count, native, FALSE, milliseconds);
  }

  std::uint32_t MsgWaitForMultipleObjects(std::uint32_t count, const waitHandle* handles, std::uint32_t milliseconds,
                                          std::uint32_t wakeMask) override {
    if (count > MAXIMUM_WAIT_OBJECTS - 1) return WAIT_FAILED;
    HANDLE native[MAXIMUM_WAIT_OBJECTS];
    for (std::uint32_t i = 0; i < count; ++i) native[i] = handleOf<HANDLE>(handles[i]);
    return ::MsgWaitForMultipleObjects(count, native, FALSE, milliseconds, wakeMask);
  }

  bool CloseHandle(waitHandle handle) override { return ::CloseHandle(handleOf<HANDLE>(handle)); }

  std::uint32_t timeBeginPeriod(std::uint32_t milliseconds) override {
    static const auto fn = procedure<UINT(WINAPI*)(UINT)>(SystemDll::kWinmm, "timeBeginPeriod");
    return fn ? fn(milliseconds) : kTimerNoCanDo;
  }

  std::uint32_t timeEndPeriod(std::uint32_t milliseconds) override {
    static const auto fn = procedure<UINT(WINAPI*)(UINT)>(SystemDll::kWinmm, "timeEndPeriod");
    return fn ? fn(milliseconds) : kTimerNoCanDo;
  }

  bool SetCurrentThreadPriority(std::int32_t priority) override {
    return ::SetThreadPriority(::GetCurrentThread(), priority);
  }
};

}  // namespace

Clock& win32Clock() {
  static Win32Clock instance;
  return instance;
}

}  // namespace vistrel
