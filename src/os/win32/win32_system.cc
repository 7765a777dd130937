#include "src/os/win32/win32_system.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <utility>
#include <vector>

#include "src/base/command_line_quote.h"
#include "src/base/line_buffer.h"
#include "src/os/transient_retry.h"

namespace vistrel::win32 {

std::wstring toWide(const std::string& text) {
  if (text.empty()) return {};
  int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::wstring decimalWide(unsigned long long value) {
  wchar_t digits[24];
  wchar_t* start = digits + 24;
  do {
    *--start = static_cast<wchar_t>(L'0' + value % 10);
    value /= 10;
  } while (value != 0);
  return std::wstring(start, digits + 24);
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

bool isFile(const std::wstring& path) {
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::optional<std::string> findSystemProgram(const std::string& program) {
  // Where each lives under the system directory (System32 for a 64-bit
  // process): Windows PowerShell in its own folder since Windows 7.
  const wchar_t* relative = program == "powershell" ? L"WindowsPowerShell\\v1.0\\powershell.exe"
                            : program == "rundll32" ? L"rundll32.exe"
                                                    : nullptr;
  if (!relative) return std::nullopt;
  wchar_t directory[MAX_PATH];
  UINT length = ::GetSystemDirectoryW(directory, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::nullopt;
  std::wstring candidate = std::wstring(directory, length) + L"\\" + relative;
  if (!isFile(candidate)) return std::nullopt;
  return toUtf8(candidate);
}

namespace {

std::wstring environmentBlock(const std::vector<std::string>& environment) {
  std::wstring block;
  for (const std::string& entry : environment) {
    block += toWide(entry);
    block += L'\0';
  }
  block += L'\0';
  return block;
}

// Starts the child with the three standard handles given (inheritable
// handles of ours); only those are inherited: the child must not keep the
// control server's listening socket or any other handle of ours.
bool createChild(const std::string& programPath, const std::vector<std::string>& args,
                 const std::vector<std::string>& environment, HANDLE input, HANDLE output, HANDLE error,
                 UniqueHandle* processOut) {
  std::wstring application = toWide(programPath);
  std::wstring commandLine = toWide(joinWindowsCommandLine(programPath, args));
  std::wstring block = environmentBlock(environment);
  std::vector<HANDLE> inherited{input, output};
  if (error != output) inherited.push_back(error);
  SIZE_T attributeSize = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &attributeSize);
  std::vector<char> attributeStorage(attributeSize);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeStorage.data());
  if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &attributeSize)) return false;
  ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                              inherited.size() * sizeof(HANDLE), nullptr, nullptr);

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input;
  startup.StartupInfo.hStdOutput = output;
  startup.StartupInfo.hStdError = error;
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
  UniqueHandle thread(process.hThread);  // not needed: only the process is waited on
  processOut->reset(process.hProcess);
  return true;
}

// A pipe whose child's end (the read end for its input, the write end for
// its output) is inheritable and whose program's end is not.
bool createPipe(bool childReads, UniqueHandle* childEnd, UniqueHandle* ourEnd) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  if (!::CreatePipe(&read, &write, &inheritable, 64 * 1024)) return false;
  childEnd->reset(childReads ? read : write);
  ourEnd->reset(childReads ? write : read);
  return ::SetHandleInformation(ourEnd->get(), HANDLE_FLAG_INHERIT, 0);
}

class Win32Child final : public ChildProcess {
 public:
  Win32Child(UniqueHandle process, UniqueHandle input, UniqueHandle output, UniqueHandle error)
      : process_(std::move(process)), input_(std::move(input)), output_(std::move(output)), error_(std::move(error)) {}

  // The input is in nonblocking-wait mode ("Named Pipe Type, Read, and Wait
  // Modes": a WriteFile on a byte pipe whose buffer is full returns at once
  // with what fit, perhaps nothing; anonymous pipes are named pipes), so a
  // child that does not read is waited on in short sleeps, never longer
  // than the limit.
  bool write(const std::string& bytes, std::chrono::milliseconds limit) override {
    auto deadline = std::chrono::steady_clock::now() + limit;
    std::size_t done = 0;
    while (done < bytes.size()) {
      DWORD written = 0;
      if (!::WriteFile(input_.get(), bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written, nullptr)) {
        return false;  // ERROR_NO_DATA: the child closed its end
      }
      done += written;
      if (written == 0) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        ::Sleep(5);
      }
    }
    return true;
  }

  void terminate() override { ::TerminateProcess(process_.get(), 1); }

  // Anonymous pipes have no overlapped reads: the wait peeks at the pipe
  // ("PeekNamedPipe function"), and reads no more than it holds, a chunk at
  // a time. The deadline is looked at after every chunk: a child that never
  // stops writing cannot hold the reader past it.
  std::optional<std::string> readLine(std::chrono::milliseconds timeout, bool* closed) override {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (std::optional<std::string> line = lines_.take()) return line;
      char chunk[4096];
      DWORD read = 0;
      if (!readAvailable(output_.get(), chunk, sizeof chunk, &read)) {
        *closed = true;  // the child has gone
        return std::nullopt;
      }
      lines_.add(std::string_view(chunk, read));
      if (std::chrono::steady_clock::now() >= deadline) return lines_.take();
      if (read == 0) ::Sleep(5);
    }
  }

  std::size_t linesCut() override { return lines_.cutLines(); }

  // What a flood leaves beyond the limit stays in the pipe.
  std::string errorOutput() override {
    std::string text;
    char chunk[4096];
    DWORD read = 0;
    while (text.size() < kErrorLimit &&
           readAvailable(error_.get(), chunk, static_cast<DWORD>(std::min(sizeof chunk, kErrorLimit - text.size())),
                         &read) &&
           read > 0) {
      text.append(chunk, read);
    }
    return text;
  }

 private:
  // Reads at most `size` bytes of what the pipe holds now, never waiting
  // (*read is 0 when it holds nothing); false once it is broken.
  static bool readAvailable(HANDLE pipe, char* into, DWORD size, DWORD* read) {
    *read = 0;
    DWORD available = 0;
    if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return false;
    if (available == 0) return true;
    return ::ReadFile(pipe, into, std::min(available, size), read, nullptr) && *read > 0;
  }

  UniqueHandle process_, input_, output_, error_;
  LineBuffer lines_{kLineLimit};
};

}  // namespace

bool launchProcess(const std::string& programPath, const std::vector<std::string>& args,
                   const std::vector<std::string>& environment, const std::function<bool()>& keepWaiting) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  UniqueHandle nulIn(
      ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr));
  UniqueHandle nulOut(::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                    OPEN_EXISTING, 0, nullptr));
  if (!nulIn.valid() || !nulOut.valid()) return false;
  UniqueHandle process;
  if (!createChild(programPath, args, environment, nulIn.get(), nulOut.get(), nulOut.get(), &process)) return false;
  if (!keepWaiting) return true;
  // Waited on in slices, so a child that never ends is ended once the
  // caller stops waiting for it.
  while (::WaitForSingleObject(process.get(), 20) == WAIT_TIMEOUT) {
    if (!keepWaiting()) {
      ::TerminateProcess(process.get(), 1);
      break;
    }
  }
  return true;
}

std::unique_ptr<ChildProcess> startPipedProcess(const std::string& programPath, const std::vector<std::string>& args,
                                                const std::vector<std::string>& environment) {
  UniqueHandle childIn, ourIn, childOut, ourOut, childErr, ourErr;
  if (!createPipe(true, &childIn, &ourIn) || !createPipe(false, &childOut, &ourOut) ||
      !createPipe(false, &childErr, &ourErr)) {
    return nullptr;
  }
  UniqueHandle process;
  if (!createChild(programPath, args, environment, childIn.get(), childOut.get(), childErr.get(), &process)) {
    return nullptr;
  }
  DWORD noWait = PIPE_READMODE_BYTE | PIPE_NOWAIT;
  ::SetNamedPipeHandleState(ourIn.get(), &noWait, nullptr, nullptr);
  // The child's ends close here: when the child ends, our reads find the
  // pipe broken, and when we close our input end, the child reads its end.
  return std::make_unique<Win32Child>(std::move(process), std::move(ourIn), std::move(ourOut), std::move(ourErr));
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

bool pathExists(const std::string& path) {
  // A file this user may not read still has attributes; only "no such file
  // or path" means nothing is there.
  if (::GetFileAttributesW(toWide(path).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  DWORD error = ::GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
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

// What the path leads to, links followed, is a file on a disk.
bool isPlainDiskFile(const std::wstring& path, DWORD attributes) {
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) return false;
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
  UniqueHandle target(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  return target.valid() && ::GetFileType(target.get()) == FILE_TYPE_DISK &&
         ::GetFileInformationByHandle(target.get(), &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

// FILE_RENAME_INFO as SetFileInformationByHandle takes it for
// FileRenameInfoEx ("FILE_RENAME_INFO structure (winbase.h)": Flags shares
// its place with ReplaceIfExists). Declared here because the MinGW headers
// give the class and the Flags member only to builds for Windows 10 1607
// and later ("FILE_INFO_BY_HANDLE_CLASS enumeration": FileRenameInfoEx is
// 22).
struct RenameInfoEx {
  DWORD flags;
  HANDLE rootDirectory;
  DWORD fileNameLength;  // in bytes, without the terminating NUL
  WCHAR fileName[1];
};
constexpr FILE_INFO_BY_HANDLE_CLASS kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD kRenameReplaceIfExists = 0x1;  // FILE_RENAME_FLAG_REPLACE_IF_EXISTS
constexpr DWORD kRenamePosixSemantics = 0x2;   // FILE_RENAME_FLAG_POSIX_SEMANTICS

// Renames the open file over target in one step ("SetFileInformationByHandle
// function"; "FILE_RENAME_INFORMATION structure (ntifs.h)": with POSIX
// semantics the old file is replaced even while another program holds it
// open, and those handles keep reading the old contents).
bool renameOpenFileOver(HANDLE file, const std::wstring& target) {
  std::size_t bytes = offsetof(RenameInfoEx, fileName) + (target.size() + 1) * sizeof(WCHAR);
  std::vector<unsigned char> buffer(std::max(bytes, sizeof(RenameInfoEx)));
  auto* info = reinterpret_cast<RenameInfoEx*>(buffer.data());
  info->flags = kRenameReplaceIfExists | kRenamePosixSemantics;
  info->rootDirectory = nullptr;
  info->fileNameLength = static_cast<DWORD>(target.size() * sizeof(WCHAR));
  std::copy(target.begin(), target.end(), info->fileName);
  info->fileName[target.size()] = L'\0';
  return ::SetFileInformationByHandle(file, kFileRenameInfoEx, info, static_cast<DWORD>(buffer.size())) != 0;
}

// The errors of a system or file system that has no FileRenameInfoEx:
// Windows before 10 1607, FAT volumes, some network shares, and Wine, whose
// SetFileInformationByHandle answers ERROR_INVALID_PARAMETER for the class.
bool renameInfoExUnsupported(DWORD error) {
  return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION ||
         error == ERROR_CALL_NOT_IMPLEMENTED;
}

// What the replacement keeps of the old file's attributes: hidden, system,
// archive and kept from the indexer. Read-only never comes here (such a file
// is left alone) and the rest belong to the file system.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

}  // namespace

// Written beside the old file, flushed, then renamed over it in one step,
// so the name always leads to either the old contents or the new, whenever
// the process dies. Not ReplaceFileW: Wine's moves the old file away and
// deletes it before moving the new one in, leaving a moment with no file.
// The new file takes the old one's attributes; its security is the
// folder's inherited one, as for any file made there (an ACL set by hand on
// one settings file is not carried over).
bool replaceFileAtomically(const std::string& path, const std::string& contents) {
  std::wstring target = toWide(path);
  DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return false;
  // Only a disk file is replaced: never a directory or a device, nor a
  // link (a reparse point) that leads to one.
  if (attributes != INVALID_FILE_ATTRIBUTES && !isPlainDiskFile(target, attributes)) return false;
  DWORD kept = attributes == INVALID_FILE_ATTRIBUTES ? 0 : attributes & kKeptAttributes;
  std::wstring temp = target + L".tmp-" + decimalWide(::GetCurrentProcessId()) + L"-" + decimalWide(g_tempCounter++);
  // DELETE access lets the open file be renamed through its own handle.
  UniqueHandle file(::CreateFileW(temp.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                  kept ? kept : FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return false;
  bool ok = writeAll(file.get(), contents) && ::FlushFileBuffers(file.get());
  bool handleRenameWorks = true;
  auto rename = [&] {
    if (handleRenameWorks) {
      if (renameOpenFileOver(file.get(), target)) return true;
      if (!renameInfoExUnsupported(::GetLastError())) return false;
      handleRenameWorks = false;
    }
    // "MoveFileExW function": a plain replacing rename, which does not
    // return before the move is on the disk. Wine's is one rename(2).
    file.reset();
    return ::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  };
  // A scanner or the indexer holding the old file for a moment: tried again
  // for a quarter of a second, for those two errors only.
  ok = ok && retryTransient(
                 rename, [] { return ::GetLastError(); },
                 [](DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED; },
                 [](int ms) { ::Sleep(static_cast<DWORD>(ms)); });
  if (!ok) {
    file.reset();
    ::DeleteFileW(temp.c_str());
  }
  return ok;
}

namespace {

// The open disk file and its size; an empty handle for anything else.
UniqueHandle openDiskFileForAppend(const std::wstring& path, std::uint64_t* size) {
  // FILE_APPEND_DATA without FILE_WRITE_DATA: every write lands at the end
  // of the file ("File Access Rights Constants"). Shared for reading (the
  // log is read while the program runs) and for deletion, so the file can
  // be removed by hand while it is open.
  UniqueHandle file(::CreateFileW(path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER bytes{};
  if (!file.valid() || ::GetFileType(file.get()) != FILE_TYPE_DISK || !::GetFileSizeEx(file.get(), &bytes)) {
    return UniqueHandle();
  }
  *size = static_cast<std::uint64_t>(bytes.QuadPart);
  return file;
}

class Win32AppendFile final : public AppendFile {
 public:
  Win32AppendFile(std::wstring path, UniqueHandle file, std::uint64_t size)
      : path_(std::move(path)), file_(std::move(file)), size_(size) {}

  bool append(const std::string& bytes) override {
    bool ok = file_.valid() && writeAll(file_.get(), bytes);
    if (ok) size_ += bytes.size();
    return ok;
  }
  std::uint64_t size() override { return size_; }
  void flush() override {
    if (file_.valid()) ::FlushFileBuffers(file_.get());
  }
  bool moveAsideTo(const std::string& older) override {
    file_.reset();  // closed first: a rename over an open file may be refused
    bool moved = ::MoveFileExW(path_.c_str(), toWide(older).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    size_ = 0;
    file_ = openDiskFileForAppend(path_, &size_);
    return moved && file_.valid();
  }

 private:
  std::wstring path_;
  UniqueHandle file_;
  std::uint64_t size_;
};

}  // namespace

std::unique_ptr<AppendFile> openForAppend(const std::string& path) {
  std::wstring wide = toWide(path);
  std::uint64_t size = 0;
  UniqueHandle file = openDiskFileForAppend(wide, &size);
  if (!file.valid()) return nullptr;
  return std::make_unique<Win32AppendFile>(std::move(wide), std::move(file), size);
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
