// The simulated System: an environment of its own (copied from the
// process's), DPI awareness, and the host's real child processes, files and
// standard output, which tests may capture instead.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "src/os/sim/sim_scene.h"
#include "src/os/system.h"

namespace vistrel {

class SimSystem final : public System {
 public:
  explicit SimSystem(SimScene& scene);

  // Setting values used by getEnv, environment and findSystemProgram (PATH).
  void setEnv(const std::string& name, const std::string& value);
  void unsetEnv(const std::string& name);
  void setDpiContextAvailable(bool exists, bool accepts);
  // Whether the process has standard handles (true unless set): a
  // GUI-subsystem program started from a console has none until it
  // attaches to that console.
  void setStandardHandles(bool present);
  // Captures standard output and error instead of writing them.
  void captureOutput();
  std::string capturedStdout();
  std::string capturedStderr();

  std::uintptr_t GetStdHandle(std::int32_t which) override;
  bool AttachConsole(std::uint32_t processId) override;
  bool SetProcessDpiAwarenessContext(std::intptr_t context, bool* found) override;
  bool SetProcessDPIAware() override;
  std::string getEnv(const std::string& name) override;
  std::vector<std::string> environment() override;
  std::optional<std::string> findSystemProgram(const std::string& program) override;
  bool launchProcess(const std::string& programPath, const std::vector<std::string>& args,
                     const std::vector<std::string>& environment, const std::function<bool()>& keepWaiting) override;
  std::unique_ptr<ChildProcess> startPipedProcess(const std::string& programPath, const std::vector<std::string>& args,
                                                  const std::vector<std::string>& environment) override;
  char pathSeparator() override;
  bool readFile(const std::string& path, std::string* contents) override;
  void removeStaleTemporaries(const std::string& path) override;
  bool pathExists(const std::string& path) override;
  void createDirectories(const std::string& path) override;
  bool writeFile(const std::string& path, const std::string& contents) override;
  bool replaceFileAtomically(const std::string& path, const std::string& contents) override;
  std::unique_ptr<AppendFile> openForAppend(const std::string& path) override;
  std::vector<std::optional<bool>> loopbackClientsAreThisUser(
      const std::vector<LoopbackConnection>& connections) override;
  void writeStream(Stream stream, const std::string& text) override;
  // SystemParametersInfoW's switches: none is readable until set here.
  std::optional<bool> SystemParametersInfoW(std::uint32_t action) override;
  void setSystemParameter(std::uint32_t action, bool value);
  // Windows 10 build 19045, aware of each monitor's DPI (v2), the scene's
  // monitors at 96 DPI (the first primary) and 50 GB free, unless set.
  MachineFacts machineFacts(const std::string& folder) override;
  void setMachineFacts(MachineFacts facts);
  // Records the handler; crashHandler() gives it back for a test to call.
  void onUnhandledException(void (*handler)(std::uint32_t)) override;
  void (*crashHandler())(std::uint32_t);

 private:
  enum class OutputStream { kStdout, kStderr };
  // Appends to the captured text or writes to the real stream.
  void writeOutput(const std::string& text, OutputStream which);

  SimScene& s_;
  std::vector<std::string> env_ GUARDED_BY(s_.mutex);  // "NAME=value", in order
  bool dpiContextExists_ GUARDED_BY(s_.mutex) = true;
  bool dpiContextAccepts_ GUARDED_BY(s_.mutex) = true;
  bool captureOutput_ GUARDED_BY(s_.mutex) = false;
  bool standardHandles_ GUARDED_BY(s_.mutex) = true;
  std::string stdout_ GUARDED_BY(s_.mutex);
  std::string stderr_ GUARDED_BY(s_.mutex);
  void (*crashHandler_)(std::uint32_t) GUARDED_BY(s_.mutex) = nullptr;
  std::map<std::uint32_t, bool> systemParameters_ GUARDED_BY(s_.mutex);
  std::optional<MachineFacts> machineFacts_ GUARDED_BY(s_.mutex);
};

}  // namespace vistrel
