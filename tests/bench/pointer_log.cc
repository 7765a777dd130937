// When each pointer move reaches Windows: a low-level mouse hook that
// appends "<microseconds> <x> <y>" for every move to the file named by
// VISTREL_POINTER_LOG, on the same clock as the stand-in magnifier's log, so
// the latency benchmark can match each move with the first view that shows it.
#include <windows.h>

#include <cstdio>

namespace {

FILE* g_log = nullptr;

long long microseconds() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart * 1000000 / frequency.QuadPart;
}

LRESULT CALLBACK onMouse(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION && wParam == WM_MOUSEMOVE) {
    const auto* event = reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
    std::fprintf(g_log, "%lld %ld %ld\n", microseconds(), event->pt.x, event->pt.y);
    std::fflush(g_log);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  char path[MAX_PATH];
  if (!GetEnvironmentVariableA("VISTREL_POINTER_LOG", path, sizeof path)) return 1;
  g_log = std::fopen(path, "a");
  if (!g_log) return 1;
  if (!SetWindowsHookExW(WH_MOUSE_LL, onMouse, instance, 0)) return 1;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
