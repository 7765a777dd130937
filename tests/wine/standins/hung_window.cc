// A resizable window that stops answering on request, as a busy or broken
// program's window does: hung-window.exe <trigger file> <milliseconds>.
// While its thread sleeps, nothing it owns handles a message, so another
// program's SetWindowPos aimed at it waits. The hang starts once the trigger
// file exists (checked every 20 ms), which is then deleted.
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

std::wstring g_trigger;
DWORD g_hangMs = 0;

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && GetFileAttributesW(g_trigger.c_str()) != INVALID_FILE_ATTRIBUTES) {
    DeleteFileW(g_trigger.c_str());
    Sleep(g_hangMs);
    return 0;
  }
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  g_trigger = argv[1];
  g_hangMs = static_cast<DWORD>(wcstoul(argv[2], nullptr, 10));
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = windowProc;
  windowClass.lpszClassName = L"VistrelHungWindow";
  RegisterClassW(&windowClass);
  HWND window = CreateWindowExW(0, L"VistrelHungWindow", L"Vistrel Hung Window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 700,
                                420, 400, 300, nullptr, nullptr, nullptr, nullptr);
  if (!window) return 1;
  SetTimer(window, 1, 20, nullptr);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
