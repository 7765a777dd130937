// Prints where the foreground thread's text caret is on the screen, as
// "left top right bottom", read through GetGUIThreadInfo; exits 1 when
// there is no caret.
#include <windows.h>

#include <cstdio>

int wmain() {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(0, &info) || !info.hwndCaret) return 1;
  POINT topLeft{info.rcCaret.left, info.rcCaret.top};
  POINT bottomRight{info.rcCaret.right, info.rcCaret.bottom};
  ClientToScreen(info.hwndCaret, &topLeft);
  ClientToScreen(info.hwndCaret, &bottomRight);
  std::printf("%ld %ld %ld %ld\n", topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
  return 0;
}
