// Posts a message to the program's hidden window, as the tray menu or the
// system would: post-message.exe <message> <wParam> <lParam> (decimal)
// [<window class>], to the first window of that class when one is named. A
// message that is not a number is a registered one by that name, as
// Explorer's "TaskbarCreated". Exits 1 when the window is not found.
#include <windows.h>

#include <cwchar>
#include <cwctype>

int wmain(int argc, wchar_t** argv) {
  if (argc != 4 && argc != 5) return 2;
  HWND window = FindWindowW(argc == 5 ? argv[4] : L"VistrelHiddenWindow", nullptr);
  if (!window) return 1;
  UINT message =
      std::iswdigit(argv[1][0]) ? static_cast<UINT>(wcstoul(argv[1], nullptr, 10)) : RegisterWindowMessageW(argv[1]);
  WPARAM wParam = static_cast<WPARAM>(wcstoull(argv[2], nullptr, 10));
  LPARAM lParam = static_cast<LPARAM>(wcstoll(argv[3], nullptr, 10));
  return PostMessageW(window, message, wParam, lParam) ? 0 : 1;
}
