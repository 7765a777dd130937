// vistrel.com, the console companion installed beside vistrel.exe. Typed
// at a prompt, "vistrel" runs it first (cmd and PowerShell try .COM before
// .EXE through PATHEXT). vistrel.exe is a GUI program: a console that starts
// one does not wait for it, so its reports came after the prompt had
// returned and its exit code was lost. This console program waits instead:
// for a report (-h, -version, -status, -self-test, anything but the flags
// that start the program) it runs vistrel.exe with pipes for its output,
// writes what it wrote to this console (WriteConsoleW, so any path reads
// right whatever the console's code page) or, redirected, passes the UTF-8
// bytes on, and returns vistrel.exe's exit code. Anything else starts
// vistrel.exe with the same arguments and returns at once.
//
// Windows calls only, no C++ library, so it stays a few KB.
#include <windows.h>

namespace {

constexpr DWORD kReportLimitMilliseconds = 120000;
// Once vistrel.exe has ended, what it wrote is read to the end at once.
constexpr DWORD kDrainLimitMilliseconds = 5000;

// The command line after the program's own name, exactly as typed.
const wchar_t* argumentsOf(const wchar_t* commandLine) {
  const wchar_t* p = commandLine;
  if (*p == L'"') {
    for (++p; *p && *p != L'"'; ++p) {
    }
    if (*p) ++p;
  } else {
    while (*p && *p != L' ' && *p != L'\t') ++p;
  }
  while (*p == L' ' || *p == L'\t') ++p;
  return p;
}

// -gui and -background (one or two dashes, with or without =value) start the
// program; any other argument asks for a report or is refused by it.
bool isRunFlag(const wchar_t* arg) {
  if (*arg != L'-') return false;
  arg += arg[1] == L'-' ? 2 : 1;
  static const wchar_t* const kRunFlags[] = {L"gui", L"background"};
  for (const wchar_t* name : kRunFlags) {
    int length = lstrlenW(name);
    if (CompareStringOrdinal(arg, length, name, length, FALSE) == CSTR_EQUAL &&
        (arg[length] == L'\0' || arg[length] == L'=')) {
      return true;
    }
  }
  return false;
}

bool startsTheProgram(int argc, wchar_t** argv) {
  for (int i = 1; i < argc; ++i) {
    if (!isRunFlag(argv[i])) return false;
  }
  return true;
}

// vistrel.exe beside this program: its own path with .exe for .com.
bool programBeside(wchar_t* path, DWORD capacity) {
  DWORD length = GetModuleFileNameW(nullptr, path, capacity);
  if (length < 4 || length >= capacity - 1) return false;
  lstrcpyW(path + length - 4, L".exe");
  return true;
}

// What a pipe gave, in a buffer of the process heap.
struct Drain {
  HANDLE pipe;
  char* bytes;
  DWORD size;
};

DWORD WINAPI drain(void* parameter) {
  auto* what = static_cast<Drain*>(parameter);
  char chunk[4096];
  DWORD read = 0;
  HANDLE heap = GetProcessHeap();
  while (ReadFile(what->pipe, chunk, sizeof chunk, &read, nullptr) && read > 0) {
    void* grown = what->bytes ? HeapReAlloc(heap, 0, what->bytes, what->size + read) : HeapAlloc(heap, 0, read);
    if (!grown) break;
    what->bytes = static_cast<char*>(grown);
    CopyMemory(what->bytes + what->size, chunk, read);
    what->size += read;
  }
  return 0;
}

void writeOut(HANDLE to, const char* bytes, DWORD size) {
  if (size == 0 || to == nullptr || to == INVALID_HANDLE_VALUE) return;
  DWORD mode = 0;
  DWORD written = 0;
  if (!GetConsoleMode(to, &mode)) {
    WriteFile(to, bytes, size, &written, nullptr);
    return;
  }
  int wide = MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(size), nullptr, 0);
  auto* text = static_cast<wchar_t*>(HeapAlloc(GetProcessHeap(), 0, sizeof(wchar_t) * (wide > 0 ? wide : 1)));
  if (!text) return;
  MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(size), text, wide);
  WriteConsoleW(to, text, static_cast<DWORD>(wide), &written, nullptr);
}

void fail(const char* what) {
  char line[128] = "vistrel: ";
  lstrcatA(line, what);
  lstrcatA(line, "\r\n");
  writeOut(GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(lstrlenA(line)));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  wchar_t program[MAX_PATH];
  if (!programBeside(program, MAX_PATH)) {
    fail("vistrel.exe was not found beside vistrel.com");
    return 1;
  }
  const wchar_t* arguments = argumentsOf(GetCommandLineW());
  DWORD capacity = static_cast<DWORD>(lstrlenW(program) + lstrlenW(arguments) + 4);
  auto* commandLine = static_cast<wchar_t*>(HeapAlloc(GetProcessHeap(), 0, sizeof(wchar_t) * capacity));
  if (!commandLine) return 1;
  lstrcpyW(commandLine, L"\"");
  lstrcatW(commandLine, program);
  lstrcatW(commandLine, L"\" ");
  lstrcatW(commandLine, arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (startsTheProgram(argc, argv)) {
    // Nothing of this console goes with it: a GUI program has none of its
    // own, and the prompt that waits on this one must not wait on it.
    if (!CreateProcessW(program, commandLine, nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr, &startup,
                        &process)) {
      fail("vistrel.exe could not be started");
      return 1;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
  }

  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  Drain out{}, err{};
  HANDLE outWrite = nullptr, errWrite = nullptr;
  if (!CreatePipe(&out.pipe, &outWrite, &inheritable, 0) || !CreatePipe(&err.pipe, &errWrite, &inheritable, 0)) {
    fail("no pipe for vistrel.exe's output");
    return 1;
  }
  SetHandleInformation(out.pipe, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(err.pipe, HANDLE_FLAG_INHERIT, 0);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  BOOL started = CreateProcessW(program, commandLine, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  if (!started) {
    fail("vistrel.exe could not be started");
    return 1;
  }
  // Both read on threads of their own, so neither pipe fills while the
  // other is read, and no wait here is without a bound.
  HANDLE readers[] = {CreateThread(nullptr, 0, drain, &out, 0, nullptr),
                      CreateThread(nullptr, 0, drain, &err, 0, nullptr)};
  DWORD exitCode = 1;
  if (WaitForSingleObject(process.hProcess, kReportLimitMilliseconds) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &exitCode);
  }
  for (HANDLE reader : readers) {
    if (!reader || WaitForSingleObject(reader, kDrainLimitMilliseconds) != WAIT_OBJECT_0) return 1;
    CloseHandle(reader);
  }
  writeOut(GetStdHandle(STD_OUTPUT_HANDLE), out.bytes, out.size);
  writeOut(GetStdHandle(STD_ERROR_HANDLE), err.bytes, err.size);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(exitCode);
}
