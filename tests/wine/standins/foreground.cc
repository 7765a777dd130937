// Prints the title of the foreground window, read through
// GetForegroundWindow; exits 1 when there is none.
#include <windows.h>

#include <cstdio>

int wmain() {
  HWND window = GetForegroundWindow();
  if (!window) return 1;
  char title[256] = {};
  GetWindowTextA(window, title, sizeof title);
  std::printf("%s\n", title);
  return 0;
}
