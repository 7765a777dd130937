// The System on Windows: the console and DPI awareness at start-up, and the
// environment, processes, files and streams of win32_system.h. Only
// SetProcessDpiAwarenessContext (Windows 10 1703 and later) is looked up at
// run time; the caller falls back to SetProcessDPIAware without it.
#include <windows.h>

#include <atomic>

#include "src/os/win32/win32_calls.h"
#include "src/os/win32/win32_machine_facts.h"
#include "src/os/win32/win32_os.h"
#include "src/os/win32/win32_system.h"

namespace vistrel {
namespace {

using win32::procedure;
using win32::SystemDll;
using win32::valueOf;

class Win32System final : public System {
 public:
  std::uintptr_t GetStdHandle(std::int32_t which) override {
    HANDLE handle = ::GetStdHandle(static_cast<DWORD>(which));
    return handle == INVALID_HANDLE_VALUE ? 0 : valueOf(handle);
  }

  bool AttachConsole(std::uint32_t processId) override { return ::AttachConsole(processId); }

  bool SetProcessDpiAwarenessContext(std::intptr_t context, bool* found) override {
    using Fn = BOOL(WINAPI*)(HANDLE);  // DPI_AWARENESS_CONTEXT is a handle
    static const auto fn = procedure<Fn>(SystemDll::kUser32, "SetProcessDpiAwarenessContext");
    *found = fn != nullptr;
    return fn && fn(reinterpret_cast<HANDLE>(context));
  }

  bool SetProcessDPIAware() override { return ::SetProcessDPIAware(); }

  std::string getEnv(const std::string& name) override { return win32::getEnv(name); }

  std::vector<std::string> environment() override { return win32::environment(); }

  std::optional<std::string> findSystemProgram(const std::string& program) override {
    return win32::findSystemProgram(program);
  }

  bool launchProcess(const std::string& programPath, const std::vector<std::string>& args,
                     const std::vector<std::string>& environment, const std::function<bool()>& keepWaiting) override {
    return win32::launchProcess(programPath, args, environment, keepWaiting);
  }

  std::unique_ptr<ChildProcess> startPipedProcess(const std::string& programPath, const std::vector<std::string>& args,
                                                  const std::vector<std::string>& environment) override {
    return win32::startPipedProcess(programPath, args, environment);
  }

  char pathSeparator() override { return '\\'; }

  bool readFile(const std::string& path, std::string* contents) override {
    return win32::readFile(path, contents, kMaxReadFileBytes);
  }

  void removeStaleTemporaries(const std::string& path) override { win32::removeStaleTemporaries(path); }
  bool pathExists(const std::string& path) override { return win32::pathExists(path); }

  void createDirectories(const std::string& path) override { win32::createDirectories(path); }

  bool writeFile(const std::string& path, const std::string& contents) override {
    return win32::writeFile(path, contents);
  }

  bool replaceFileAtomically(const std::string& path, const std::string& contents) override {
    return win32::replaceFileAtomically(path, contents);
  }
  std::unique_ptr<AppendFile> openForAppend(const std::string& path) override { return win32::openForAppend(path); }
  std::vector<std::optional<bool>> loopbackClientsAreThisUser(
      const std::vector<LoopbackConnection>& connections) override {
    return win32::loopbackClientsAreThisUser(connections);
  }

  void writeStream(Stream stream, const std::string& text) override {
    win32::writeStdHandle(stream == Stream::kOut ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE, text);
  }

  std::optional<bool> SystemParametersInfoW(std::uint32_t action) override {
    // "SystemParametersInfoW": the SPI_GET actions that report a switch fill
    // the BOOL pvParam points to; uiParam and fWinIni are 0.
    BOOL value = FALSE;
    if (!::SystemParametersInfoW(action, 0, &value, 0)) return std::nullopt;
    return value != FALSE;
  }

  MachineFacts machineFacts(const std::string& folder) override { return win32::machineFacts(folder); }

  void onUnhandledException(void (*handler)(std::uint32_t)) override {
    g_crashHandler.store(handler);
    // The filter runs on the failing thread before the process ends
    // (SetUnhandledExceptionFilter), with what is left of its stack; it then
    // lets the search go on, so the process ends as it would have.
    ::SetUnhandledExceptionFilter([](EXCEPTION_POINTERS* exception) -> LONG {
      if (auto handler = g_crashHandler.exchange(nullptr)) {
        handler(exception && exception->ExceptionRecord ? exception->ExceptionRecord->ExceptionCode : 0);
      }
      return EXCEPTION_CONTINUE_SEARCH;
    });
  }

 private:
  static inline std::atomic<void (*)(std::uint32_t)> g_crashHandler{nullptr};
};

}  // namespace

System& win32System() {
  static Win32System instance;
  return instance;
}

}  // namespace vistrel
