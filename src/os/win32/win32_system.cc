#include "src/os/win32/win32_system.h"

#include <atomic>

#include "src/base/command_line_quote.h"

namespace vistrel::win32 {

std::wstring toWide(const std::string& text) {
  if (text.empty()) return {};
  int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string toUtf8(const std::wstring& text) {
  if (text.empty()) return {};
  int length =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), length, nullptr, nullptr);
  return utf8;
}

std::string getEnv(const std::string& name) {
  std::wstring wideName = toWide(name);
  DWORD size = ::GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  DWORD written = ::GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
  value.resize(written);
  return toUtf8(value);
}

std::vector<std::string> environment() {
  std::vector<std::string> entries;
  wchar_t* block = ::GetEnvironmentStringsW();
  if (!block) return entries;
  for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1) entries.push_back(toUtf8(entry));
  ::FreeEnvironmentStringsW(block);
  return entries;
}

namespace {

bool isAbsoluteDirectory(const std::wstring& dir) {
  // "C:\..." or a UNC path; "C:foo" and "foo" are relative to the current
  // directory and never searched.
  return (dir.size() >= 3 && dir[1] == L':' && (dir[2] == L'\\' || dir[2] == L'/')) ||
         (dir.size() >= 2 && dir[0] == L'\\' && dir[1] == L'\\');
}

std::vector<std::wstring> split(const std::wstring& value, wchar_t separator) {
  std::vector<std::wstring> parts;
  std::size_t start = 0;
  while (start <= value.size()) {
    std::size_t end = value.find(separator, start);
    if (end == std::wstring::npos) end = value.size();
    parts.push_back(value.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool isFile(const std::wstring& path) {
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::optional<std::string> findOnSearchPath(const std::string& program) {
  std::wstring name = toWide(program);
  if (name.empty() || name.find_first_of(L"\\/:") != std::wstring::npos) return std::nullopt;
  std::wstring pathExt = toWide(getEnv("PATHEXT"));
  if (pathExt.empty()) pathExt = L".COM;.EXE;.BAT;.CMD";
  std::vector<std::wstring> extensions;
  for (std::wstring& ext : split(pathExt, L';')) {
    if (!ext.empty()) extensions.push_back(ext);
  }
  for (std::wstring dir : split(toWide(getEnv("PATH")), L';')) {
    if (dir.size() >= 2 && dir.front() == L'"' && dir.back() == L'"') dir = dir.substr(1, dir.size() - 2);
    if (!isAbsoluteDirectory(dir)) continue;
    if (dir.back() != L'\\' && dir.back() != L'/') dir += L'\\';
    for (const std::wstring& ext : extensions) {
      std::wstring candidate = dir + name + ext;
      if (isFile(candidate)) return toUtf8(candidate);
    }
  }
  return std::nullopt;
}

bool launchProcess(const std::string& programPath, const std::vector<std::string>& args,
                   const std::vector<std::string>& environment, bool wait) {
  std::wstring application = toWide(programPath);
  std::wstring commandLine = toWide(joinWindowsCommandLine(programPath, args));
  std::wstring block;
  for (const std::string& entry : environment) {
    block += toWide(entry);
    block += L'\0';
  }
  block += L'\0';

  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  UniqueHandle nulIn(
      ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr));
  UniqueHandle nulOut(::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                    OPEN_EXISTING, 0, nullptr));
  if (!nulIn.valid() || !nulOut.valid()) return false;

  // Only the two null-device handles are inherited: the child must not keep
  // the control server's listening socket or any other handle of ours.
  HANDLE inherited[2] = {nulIn.get(), nulOut.get()};
  SIZE_T attributeSize = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &attributeSize);
  std::vector<char> attributeStorage(attributeSize);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeStorage.data());
  if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &attributeSize)) return false;
  ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof inherited, nullptr,
                              nullptr);

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = nulIn.get();
  startup.StartupInfo.hStdOutput = nulOut.get();
  startup.StartupInfo.hStdError = nulOut.get();
  startup.lpAttributeList = attributes;
  PROCESS_INFORMATION process{};
  // The full path is passed as the application name: CreateProcessW would
  // otherwise search the program's and the current directory first.
  // CREATE_NO_WINDOW keeps a console child of this windowless program from
  // flashing a console window before PowerShell hides itself.
  BOOL started = ::CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                  CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW,
                                  block.data(), nullptr, &startup.StartupInfo, &process);
  ::DeleteProcThreadAttributeList(attributes);
  if (!started) return false;
  UniqueHandle processHandle(process.hProcess);
  UniqueHandle threadHandle(process.hThread);
  if (wait) ::WaitForSingleObject(processHandle.get(), INFINITE);
  return true;
}

bool readFile(const std::string& path, std::string* contents, std::size_t maxBytes) {
  UniqueHandle file(::CreateFileW(toWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return false;
  // Only a file on a disk: a pipe or a device could block or never end.
  LARGE_INTEGER size;
  if (::GetFileType(file.get()) != FILE_TYPE_DISK || !::GetFileSizeEx(file.get(), &size) ||
      static_cast<unsigned long long>(size.QuadPart) > maxBytes) {
    return false;
  }
  std::string data;
  char buffer[8192];
  for (;;) {
    DWORD read = 0;
    if (!::ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr)) return false;
    if (read == 0) break;
    data.append(buffer, read);
    if (data.size() > maxBytes) return false;  // it grew while being read
  }
  *contents = std::move(data);
  return true;
}

void removeStaleTemporaries(const std::string& path) {
  std::wstring wide = toWide(path);
  std::size_t slash = wide.find_last_of(L"\\/");
  std::wstring directory = slash == std::wstring::npos ? L"." : wide.substr(0, slash);
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW((wide + L".tmp-*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    ::DeleteFileW((directory + L"\\" + found.cFileName).c_str());
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
}

void createDirectories(const std::string& path) {
  std::wstring wide = toWide(path);
  for (std::size_t i = 1; i <= wide.size(); ++i) {
    if (i == wide.size() || wide[i] == L'\\' || wide[i] == L'/') {
      std::wstring prefix = wide.substr(0, i);
      if (prefix.size() == 2 && prefix[1] == L':') continue;  // a bare drive
      ::CreateDirectoryW(prefix.c_str(), nullptr);            // existing ones fail harmlessly
    }
  }
}

namespace {

bool writeAll(HANDLE file, const std::string& contents) {
  std::size_t done = 0;
  while (done < contents.size()) {
    DWORD written = 0;
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(contents.size() - done, 1 << 20));
    if (!::WriteFile(file, contents.data() + done, chunk, &written, nullptr) || written == 0) return false;
    done += written;
  }
  return true;
}

std::atomic<unsigned> g_tempCounter{0};

}  // namespace

bool writeFile(const std::string& path, const std::string& contents) {
  UniqueHandle file(
      ::CreateFileW(toWide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  return file.valid() && writeAll(file.get(), contents);
}

bool replaceFileAtomically(const std::string& path, const std::string& contents) {
  std::wstring target = toWide(path);
  DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return false;
  std::wstring temp =
      target + L".tmp-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(g_tempCounter++);
  bool ok;
  {
    UniqueHandle file(
        ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return false;
    ok = writeAll(file.get(), contents) && ::FlushFileBuffers(file.get());
  }
  // ReplaceFileW keeps the old file's attributes, security and any link to
  // it; it fails where the file does not exist yet or the file system cannot
  // (a network share may not), and a plain replacing rename serves there.
  if (ok && attributes != INVALID_FILE_ATTRIBUTES) {
    ok = ::ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) ||
         ::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  } else if (ok) {
    ok = ::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  }
  if (!ok) ::DeleteFileW(temp.c_str());
  return ok;
}

void writeStdHandle(DWORD which, const std::string& text) {
  // Looked up at each write, so a redirection or a console attached since
  // start-up is used. A GUI program that attached to its parent's console
  // may still have no standard handle; the console itself then serves.
  HANDLE handle = ::GetStdHandle(which);
  UniqueHandle console;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    console.reset(::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    if (!console.valid()) return;
    handle = console.get();
  }
  std::size_t done = 0;
  while (done < text.size()) {
    DWORD written = 0;
    if (!::WriteFile(handle, text.data() + done, static_cast<DWORD>(text.size() - done), &written, nullptr) ||
        written == 0) {
      return;
    }
    done += written;
  }
}

}  // namespace vistrel::win32
