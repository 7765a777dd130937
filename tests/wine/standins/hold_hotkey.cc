// Holds Ctrl+Alt+F13 as a global hotkey, as another program would, until it
// is ended; prints "held" once Windows accepted it. Exits 1 if it could not.
#include <windows.h>

#include <cstdio>

int wmain() {
  if (!RegisterHotKey(nullptr, 1, MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, VK_F13)) return 1;
  std::printf("held\n");
  std::fflush(stdout);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
  }
  return 0;
}
