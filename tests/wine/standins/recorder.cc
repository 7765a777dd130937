// A stand-in for powershell.exe and rundll32.exe in the end-to-end tests:
// appends one line to the file named by VISTREL_RECORD_LOG holding its own
// name, its command line and the VL_SAY variable, with backslash, tab and
// line breaks escaped so each run stays on one line.
//
// Started with the resident speaker's script, powershell.exe serves as the
// speaker instead: it logs which assemblies the script loads, gives its
// language mode and one installed voice, says it is ready and appends
// each line of its standard input, and "eof" when it ends, to the file named by VISTREL_SPEAKER_LOG as
// "<milliseconds> <process id> <line>". While C:\standins\refuse-speaker
// exists it refuses, as a PowerShell missing an assembly does;
// while C:\standins\deaf-speaker exists it says it is ready and never reads.
// While C:\standins\speaker-mode exists, its first word names a way to
// misbehave (see misbehave()); the speaker logs "mode <word>" first, and
// "said ready" once it has said it is ready.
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

long long milliseconds() {
  LARGE_INTEGER frequency, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  return now.QuadPart * 1000 / frequency.QuadPart;
}

void speakerLog(const std::string& text) {
  wchar_t path[MAX_PATH];
  if (!GetEnvironmentVariableW(L"VISTREL_SPEAKER_LOG", path, MAX_PATH)) return;
  HANDLE log = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log == INVALID_HANDLE_VALUE) return;
  std::string line = std::to_string(milliseconds()) + " " + std::to_string(GetCurrentProcessId()) + " " + text + "\n";
  DWORD written = 0;
  WriteFile(log, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(log);
}

void writeAll(DWORD which, const std::string& bytes) {
  DWORD written = 0;
  WriteFile(GetStdHandle(which), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// Writes the same bytes until the pipe breaks (the program ended the speaker
// or closed its end); logs "flooded" once 16 MiB have gone.
[[noreturn]] void flood(DWORD which, const std::string& bytes) {
  DWORD written = 0;
  unsigned long long total = 0;
  while (WriteFile(GetStdHandle(which), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
    bool logged = total >= (16ull << 20);
    total += written;
    if (!logged && total >= (16ull << 20)) speakerLog("flooded");
  }
  ExitProcess(0);
}

std::string speakerMode() {
  HANDLE file = CreateFileW(L"C:\\standins\\speaker-mode", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  char text[64] = {};
  DWORD read = 0;
  ReadFile(file, text, sizeof text - 1, &read, nullptr);
  CloseHandle(file);
  std::string mode(text, read);
  return mode.substr(0, mode.find_first_of(" \r\n"));
}

const char kStarted[] = "mode FullLanguage\r\ninstalled U3RhbmQtaW4gVm9pY2U= en-US\r\nready\r\n";

// What a misbehaving speaker does before (or instead of) saying it is
// ready; returns only where it goes on to serve as a speaker.
void misbehave(const std::string& mode) {
  if (mode == "exits-at-once") ExitProcess(0);
  if (mode == "bad-utf8") writeAll(STD_OUTPUT_HANDLE, "\xFF\xFE\x80 \xED\xA0\x80\r\n");
  if (mode == "8mb-line") writeAll(STD_OUTPUT_HANDLE, std::string(8 << 20, 'a') + "\r\n");
  if (mode == "stderr-flood") flood(STD_ERROR_HANDLE, std::string(65536, 'e'));
  if (mode == "lines-flood") {
    std::string lines;
    for (int i = 0; i < 8192; ++i) lines += "y\r\n";
    flood(STD_OUTPUT_HANDLE, lines);
  }
  if (mode == "no-newline-flood") flood(STD_OUTPUT_HANDLE, std::string(65536, 'a'));
  if (mode == "slow-ready") Sleep(60000);
  if (mode == "ready-then-flood") {
    writeAll(STD_OUTPUT_HANDLE, kStarted);
    speakerLog("said ready");
    flood(STD_OUTPUT_HANDLE, std::string(65536, 'a'));
  }
}

int serveAsSpeaker() {
  DWORD written = 0;
  std::string mode = speakerMode();
  if (!mode.empty()) {
    speakerLog("mode " + mode);
    misbehave(mode);
  }
  if (GetFileAttributesW(L"C:\\standins\\refuse-speaker") != INVALID_FILE_ATTRIBUTES) {
    const char refusal[] =
        "Add-Type : Cannot add type. The assembly System.Speech could not be found.\r\n"
        "At line:1 char:1\r\n";
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), refusal, sizeof refusal - 1, &written, nullptr);
    return 1;
  }
  speakerLog(wcsstr(GetCommandLineW(), L"UIAutomation") ? "script loads UI Automation" : "script speaks only");
  // "Stand-in Voice", as the speaker reports each installed voice.
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), kStarted, sizeof kStarted - 1, &written, nullptr);
  if (!mode.empty()) speakerLog("said ready");
  if (mode == "never-reads" || GetFileAttributesW(L"C:\\standins\\deaf-speaker") != INVALID_FILE_ATTRIBUTES) {
    speakerLog("deaf");  // ready, and then never reads: its pipe fills
    Sleep(INFINITE);
  }
  std::string pending;
  char chunk[4096];
  DWORD read = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), chunk, sizeof chunk, &read, nullptr) && read > 0) {
    pending.append(chunk, read);
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
      speakerLog(pending.substr(0, end));
  }
  speakerLog("eof");
  return 0;
}

}  // namespace

int wmain() {
  if (wcsstr(GetCommandLineW(), L"[Console]::In.ReadLine()")) return serveAsSpeaker();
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
