// The least a view that follows the cursor can cost: read the cursor every
// 18 ms on a high-resolution waitable timer, nothing else; with the argument
// "push", also hand the magnifier a view each time, through whatever
// magnification.dll the system has (under Wine, the stand-in that logs each
// call). The stage-time CPU benchmark runs it beside the program.
#include <windows.h>

#include <cwchar>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x2
#endif

using Initialize = BOOL(WINAPI*)();
using SetTransform = BOOL(WINAPI*)(float, int, int);

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
  SetTransform push = nullptr;
  if (std::wcsstr(commandLine, L"push")) {
    HMODULE magnifier = LoadLibraryExW(L"magnification.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!magnifier) return 1;
    auto initialize = reinterpret_cast<Initialize>(GetProcAddress(magnifier, "MagInitialize"));
    push = reinterpret_cast<SetTransform>(GetProcAddress(magnifier, "MagSetFullscreenTransform"));
    if (!initialize || !push || !initialize()) return 1;
  }
  HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
  if (!timer) timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  if (!timer) return 1;
  LARGE_INTEGER due;
  due.QuadPart = -180000;  // 18 ms
  for (;;) {
    SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE);
    WaitForSingleObject(timer, INFINITE);
    POINT cursor;
    GetCursorPos(&cursor);
    if (push) push(2.0f, cursor.x / 2, cursor.y / 2);
  }
}
