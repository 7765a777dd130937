// A stand-in for powershell.exe and rundll32.exe in the end-to-end tests:
// appends one line to the file named by VISTREL_RECORD_LOG holding its own
// name, its command line and the VL_SAY variable, with backslash, tab and
// line breaks escaped so each run stays on one line.
#include <windows.h>

#include <string>

namespace {

std::string utf8(const wchar_t* text) {
  int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length > 0 ? length - 1 : 0), '\0');
  if (length > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
  return out;
}

std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

int wmain() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::string name = utf8(self);
  name = name.substr(name.find_last_of("\\/") + 1);

  wchar_t say[4096];
  DWORD sayLength = GetEnvironmentVariableW(L"VL_SAY", say, 4096);
  std::string sayText = sayLength ? "VL_SAY=" + escaped(utf8(say)) : std::string("VL_SAY unset");
  std::string line = name + "\t" + escaped(utf8(GetCommandLineW())) + "\t" + sayText + "\n";

  wchar_t logPath[MAX_PATH];
  if (!GetEnvironmentVariableW(L"VISTREL_RECORD_LOG", logPath, MAX_PATH)) return 1;
  HANDLE log = CreateFileW(logPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  WriteFile(log, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(log);
  return 0;
}
