// Fault injection around the simulated OS, in the tests only: wrappers that
// pass every call through to the interface they wrap, and subclasses that
// make chosen calls hang or fail the way Windows does.
#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "src/base/mutex.h"
#include "src/base/win_constants.h"
#include "src/os/desktop.h"
#include "src/os/magnifier.h"
#include "src/os/posix/posix_system.h"
#include "src/os/system.h"

namespace vistrel {

class DesktopWrapper : public Desktop {
 public:
  explicit DesktopWrapper(Desktop& target) : target_(target) {}
  bool GetCursorPos(point* position) override { return target_.GetCursorPos(position); }
  windowHandle WindowFromPoint(point position) override { return target_.WindowFromPoint(position); }
  windowHandle GetAncestor(windowHandle window, std::uint32_t flags) override {
    return target_.GetAncestor(window, flags);
  }
  windowHandle GetForegroundWindow() override { return target_.GetForegroundWindow(); }
  bool SetForegroundWindow(windowHandle window) override { return target_.SetForegroundWindow(window); }
  bool GetWindowRect(windowHandle window, rect* bounds) override { return target_.GetWindowRect(window, bounds); }
  std::int32_t GetWindowLongW(windowHandle window, std::int32_t index) override {
    return target_.GetWindowLongW(window, index);
  }
  bool SetWindowPos(windowHandle window, windowHandle insertAfter, std::int32_t x, std::int32_t y, std::int32_t width,
                    std::int32_t height, std::uint32_t flags) override {
    return target_.SetWindowPos(window, insertAfter, x, y, width, height, flags);
  }
  monitorHandle MonitorFromWindow(windowHandle window, std::uint32_t flags) override {
    return target_.MonitorFromWindow(window, flags);
  }
  bool GetMonitorInfoW(monitorHandle monitor, monitorInfo* info) override {
    return target_.GetMonitorInfoW(monitor, info);
  }
  std::int16_t GetAsyncKeyState(std::int32_t key) override { return target_.GetAsyncKeyState(key); }
  bool GetGUIThreadInfo(std::uint32_t thread, guiThreadInfo* info) override {
    return target_.GetGUIThreadInfo(thread, info);
  }
  bool ClientToScreen(windowHandle window, point* position) override {
    return target_.ClientToScreen(window, position);
  }
  std::uintptr_t SetWinEventHook(std::uint32_t eventMin, std::uint32_t eventMax, winEventProcFn proc,
                                 std::uint32_t process, std::uint32_t thread, std::uint32_t flags) override {
    return target_.SetWinEventHook(eventMin, eventMax, proc, process, thread, flags);
  }
  bool UnhookWinEvent(std::uintptr_t hook) override { return target_.UnhookWinEvent(hook); }
  std::int32_t GetClassNameW(windowHandle window, char16_t* name, std::int32_t capacity) override {
    return target_.GetClassNameW(window, name, capacity);
  }
  std::uintptr_t SetWindowsHookExW(std::int32_t idHook, hookProcFn proc) override {
    return target_.SetWindowsHookExW(idHook, proc);
  }
  bool UnhookWindowsHookEx(std::uintptr_t hook) override { return target_.UnhookWindowsHookEx(hook); }
  std::intptr_t CallNextHookEx(std::int32_t code, std::uintptr_t wParam, std::intptr_t lParam) override {
    return target_.CallNextHookEx(code, wParam, lParam);
  }
  bool DwmGetWindowAttribute(windowHandle window, std::uint32_t attribute, rect* bounds) override {
    return target_.DwmGetWindowAttribute(window, attribute, bounds);
  }
  bool setRestoredBounds(windowHandle window, const rect& bounds, bool async) override {
    return target_.setRestoredBounds(window, bounds, async);
  }
  bool DwmGetCompositionTimingInfo(unsignedRatio* rateRefresh) override {
    return target_.DwmGetCompositionTimingInfo(rateRefresh);
  }
  bool accessibleLocation(windowHandle window, std::int32_t idObject, std::int32_t idChild, rect* bounds) override {
    return target_.accessibleLocation(window, idObject, idChild, bounds);
  }
  bool readAccessible(AccessibleRead what, point at, std::int32_t limit, AccessibleReading* reading) override {
    return target_.readAccessible(what, at, limit, reading);
  }
  std::uint32_t GetWindowThreadProcessId(windowHandle window, std::uint32_t* process) override {
    return target_.GetWindowThreadProcessId(window, process);
  }
  monitorHandle MonitorFromRect(const rect& bounds, std::uint32_t flags) override {
    return target_.MonitorFromRect(bounds, flags);
  }

 private:
  Desktop& target_;
};

// Windows that stop answering, and a hook at every cursor read.
class FaultyDesktop : public DesktopWrapper {
 public:
  using DesktopWrapper::DesktopWrapper;

  // SetWindowPos on this window blocks until releaseHungWindow, as it does
  // when the window's thread has stopped answering: SetWindowPos sends the
  // window messages and waits for its thread to handle them.
  void hangWindow(windowHandle window) EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    hung_.insert(window);
  }
  void releaseHungWindow(windowHandle window) EXCLUDES(mutex_) {
    std::vector<std::function<void()>> deferred;
    {
      MutexLock lock(mutex_);
      hung_.erase(window);
      released_.signalAll();
      deferred.swap(deferred_);
    }
    for (auto& move : deferred) move();  // what it was posted meanwhile
  }
  // SetWindowPos calls blocked on a hung window now.
  int blockedWindowMoves() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    return blocked_;
  }
  // Runs hook (with no lock held) at every GetCursorPos before it returns;
  // tests use it to hold a thread at a chosen point.
  void setCursorReadHook(std::function<void()> hook) EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    cursorReadHook_ = std::move(hook);
  }

  bool SetWindowPos(windowHandle window, windowHandle insertAfter, std::int32_t x, std::int32_t y, std::int32_t width,
                    std::int32_t height, std::uint32_t flags) override EXCLUDES(mutex_) {
    {
      MutexLock lock(mutex_);
      // SWP_ASYNCWINDOWPOS: posted to the window's thread; the caller goes on.
      if (hung_.count(window) && (flags & SWP_ASYNCWINDOWPOS)) {
        deferred_.push_back(
            [=, this] { DesktopWrapper::SetWindowPos(window, insertAfter, x, y, width, height, flags); });
        return true;
      }
      if (hung_.count(window)) {
        ++blocked_;
        released_.wait(mutex_, [&]() REQUIRES(mutex_) { return !hung_.count(window); });
        --blocked_;
      }
    }
    return DesktopWrapper::SetWindowPos(window, insertAfter, x, y, width, height, flags);
  }

  bool GetCursorPos(point* position) override EXCLUDES(mutex_) {
    bool read = DesktopWrapper::GetCursorPos(position);
    std::function<void()> hook;
    {
      MutexLock lock(mutex_);
      hook = cursorReadHook_;
    }
    if (hook) hook();
    return read;
  }

 private:
  Mutex mutex_;
  CondVar released_;
  std::set<windowHandle> hung_ GUARDED_BY(mutex_);
  int blocked_ GUARDED_BY(mutex_) = 0;
  std::vector<std::function<void()>> deferred_ GUARDED_BY(mutex_);  // asynchronous moves of hung windows
  std::function<void()> cursorReadHook_ GUARDED_BY(mutex_);
};

// A full-screen magnifier whose MagSetFullscreenTransform stops answering
// until released, as when another program's magnifier or the compositor
// holds it up: the view thread waits in the call.
class HangingMagnifier : public Magnifier {
 public:
  explicit HangingMagnifier(Magnifier& target) : target_(target) {}

  void hangTransforms() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    hung_ = true;
  }
  void releaseTransforms() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    hung_ = false;
    released_.signalAll();
  }
  // Transforms waiting in the call now.
  int blockedTransforms() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    return blocked_;
  }

  bool MagInitialize() override { return target_.MagInitialize(); }
  bool MagUninitialize() override { return target_.MagUninitialize(); }
  bool MagSetFullscreenTransform(float factor, std::int32_t xOffset, std::int32_t yOffset) override EXCLUDES(mutex_) {
    {
      MutexLock lock(mutex_);
      ++blocked_;
      released_.wait(mutex_, [this]() REQUIRES(mutex_) { return !hung_; });
      --blocked_;
    }
    return target_.MagSetFullscreenTransform(factor, xOffset, yOffset);
  }
  bool MagSetFullscreenColorEffect(const magColorEffect& effect) override {
    return target_.MagSetFullscreenColorEffect(effect);
  }
  bool MagGetFullscreenTransform(float* factor, std::int32_t* xOffset, std::int32_t* yOffset) override {
    return target_.MagGetFullscreenTransform(factor, xOffset, yOffset);
  }
  bool MagGetFullscreenColorEffect(magColorEffect* effect) override {
    return target_.MagGetFullscreenColorEffect(effect);
  }

 private:
  Magnifier& target_;
  Mutex mutex_;
  CondVar released_;
  bool hung_ GUARDED_BY(mutex_) = false;
  int blocked_ GUARDED_BY(mutex_) = 0;
};

class SystemWrapper : public System {
 public:
  explicit SystemWrapper(System& target) : target_(target) {}
  std::uintptr_t GetStdHandle(std::int32_t which) override { return target_.GetStdHandle(which); }
  bool AttachConsole(std::uint32_t processId) override { return target_.AttachConsole(processId); }
  bool SetProcessDpiAwarenessContext(std::intptr_t context, bool* found) override {
    return target_.SetProcessDpiAwarenessContext(context, found);
  }
  bool SetProcessDPIAware() override { return target_.SetProcessDPIAware(); }
  std::string getEnv(const std::string& name) override { return target_.getEnv(name); }
  std::vector<std::string> environment() override { return target_.environment(); }
  std::optional<std::string> findSystemProgram(const std::string& program) override {
    return target_.findSystemProgram(program);
  }
  bool launchProcess(const std::string& programPath, const std::vector<std::string>& args,
                     const std::vector<std::string>& environment, const std::function<bool()>& keepWaiting) override {
    return target_.launchProcess(programPath, args, environment, keepWaiting);
  }
  std::unique_ptr<ChildProcess> startPipedProcess(const std::string& programPath, const std::vector<std::string>& args,
                                                  const std::vector<std::string>& environment) override {
    return target_.startPipedProcess(programPath, args, environment);
  }
  char pathSeparator() override { return target_.pathSeparator(); }
  bool readFile(const std::string& path, std::string* contents) override { return target_.readFile(path, contents); }
  void removeStaleTemporaries(const std::string& path) override { target_.removeStaleTemporaries(path); }
  bool pathExists(const std::string& path) override { return target_.pathExists(path); }
  void createDirectories(const std::string& path) override { target_.createDirectories(path); }
  bool writeFile(const std::string& path, const std::string& contents) override {
    return target_.writeFile(path, contents);
  }
  std::unique_ptr<AppendFile> openForAppend(const std::string& path) override { return target_.openForAppend(path); }
  std::vector<std::optional<bool>> loopbackClientsAreThisUser(
      const std::vector<LoopbackConnection>& connections) override {
    return target_.loopbackClientsAreThisUser(connections);
  }
  bool replaceFileAtomically(const std::string& path, const std::string& contents) override {
    return target_.replaceFileAtomically(path, contents);
  }
  std::optional<bool> SystemParametersInfoW(std::uint32_t action) override {
    return target_.SystemParametersInfoW(action);
  }
  MachineFacts machineFacts(const std::string& folder) override { return target_.machineFacts(folder); }
  void writeStream(Stream stream, const std::string& text) override { target_.writeStream(stream, text); }
  void onUnhandledException(void (*handler)(std::uint32_t)) override { target_.onUnhandledException(handler); }

 private:
  System& target_;
};

// Saves that fail part way, as on a full disk or a pulled drive; a hook at
// the start of every save, to see what was done before it; and a client of
// the control server whose user is another, or cannot be told.
class FaultySystem : public SystemWrapper {
 public:
  using SystemWrapper::SystemWrapper;

  enum class ClientUser { kReal, kOther, kUnknown };
  void setClientUser(ClientUser user) EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    clientUser_ = user;
  }
  std::vector<std::optional<bool>> loopbackClientsAreThisUser(
      const std::vector<LoopbackConnection>& connections) override EXCLUDES(mutex_) {
    ClientUser user;
    std::function<void()> hook;
    {
      MutexLock lock(mutex_);
      user = clientUser_;
      hook = tableReadHook_;
      ++tableReads_;
    }
    if (hook) hook();
    if (user == ClientUser::kOther) return std::vector<std::optional<bool>>(connections.size(), false);
    if (user == ClientUser::kUnknown) return std::vector<std::optional<bool>>(connections.size());
    return SystemWrapper::loopbackClientsAreThisUser(connections);
  }

  // Runs hook (with no lock held) at the start of every owner read.
  void setTableReadHook(std::function<void()> hook) EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    tableReadHook_ = std::move(hook);
  }

  // How many times the connections' owners were asked for.
  int tableReads() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    return tableReads_;
  }

  // Runs hook (with no lock held) at the start of every replaceFileAtomically.
  void setSaveHook(std::function<void(const std::string& path)> hook) EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    saveHook_ = std::move(hook);
  }

  // The next replaceFileAtomically fails after writing this many bytes of
  // its temporary file, which it leaves behind as a killed process would.
  void failNextReplaceAfter(std::size_t bytes) EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    failAfter_ = bytes;
  }

  bool replaceFileAtomically(const std::string& path, const std::string& contents) override EXCLUDES(mutex_) {
    std::size_t failAfter;
    std::function<void(const std::string&)> hook;
    {
      MutexLock lock(mutex_);
      failAfter = failAfter_;
      failAfter_ = kNever;
      hook = saveHook_;
    }
    if (hook) hook(path);
    if (failAfter == kNever) return SystemWrapper::replaceFileAtomically(path, contents);
    return posix::replaceFileAtomically(path, contents, failAfter);
  }

 private:
  static constexpr std::size_t kNever = static_cast<std::size_t>(-1);
  Mutex mutex_;
  std::size_t failAfter_ GUARDED_BY(mutex_) = kNever;
  std::function<void(const std::string&)> saveHook_ GUARDED_BY(mutex_);
  ClientUser clientUser_ GUARDED_BY(mutex_) = ClientUser::kReal;
  int tableReads_ GUARDED_BY(mutex_) = 0;
  std::function<void()> tableReadHook_ GUARDED_BY(mutex_);
};

}  // namespace vistrel
