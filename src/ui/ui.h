// What faces people: the hidden window that receives the hotkeys, the tray
// icon and its menu, Esc during an optical stage, and the control server.
// Everything here but the server runs on the window thread, the thread that
// calls run() (or createWindow(), in tests). It attaches itself to the App as
// its Front, so commands can open the page, end the loop and have hotkeys
// registered on the right thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include "src/app/app.h"
#include "src/app/front.h"
#include "src/base/mutex.h"
#include "src/os/scoped.h"
#include "src/ui/control/api.h"
#include "src/ui/control/http_server.h"
#include "src/ui/hidden_window.h"
#include "src/ui/tray.h"
#include "src/ui/window_thread.h"

namespace vistrel {

class Ui final : public Front {
 public:
  explicit Ui(App& app);
  ~Ui() override;
  Ui(const Ui&) = delete;
  Ui& operator=(const Ui&) = delete;

  // Run mode: the server, the window, the tray icon, the hotkeys and the
  // double-tap watcher; the message loop until quit; then each taken down
  // again, in the reverse order. With printAddress, the control page's
  // address goes to standard output too (the host program, run from a
  // terminal). Returns the exit status.
  int run(bool openPage, bool printAddress = false);

  // The pieces of run(), for tests.
  bool startServer(const ControlServerLimits& limits = {});
  void stopServer();
  int controlPort() const { return port_.load(); }
  // Registers the class, creates the window and makes the calling thread
  // the window thread.
  HiddenWindow createWindow();
  // Registers the current key bindings (with the defaults, the hotkey
  // table's rows in table order) / unregisters every identifier in use
  // (Esc's among them), in ascending order, registered or not.
  void registerHotkeys();
  void unregisterHotkeys();
  // Window thread: after a change of the key bindings, every hotkey again.
  void reregisterHotkeys();
  // Window thread: Esc and the panning keys follow the optical stage.
  void syncStageHotkeys(windowHandle window);
  // Dispatches messages until WM_QUIT or an error.
  void runMessageLoop();
  // The window procedure's work.
  std::uintptr_t handleMessage(windowHandle window, std::uint32_t message, std::uintptr_t wParam,
                               std::uintptr_t lParam);
  WindowThread& windowThread() { return windowThread_; }
  Tray& tray() { return tray_; }
  // How long a refused session-notification registration waits before it
  // is tried again (kSessionRetryInterval); set before createWindow.
  void setSessionRetryIntervalForTesting(std::chrono::milliseconds interval) { sessionRetryInterval_ = interval; }

  // WTSRegisterSessionNotification can be refused early in a session (the
  // terminal services not ready yet: RPC_S_INVALID_BINDING); it is tried
  // again this often, kSessionRetries times.
  static constexpr std::chrono::seconds kSessionRetryInterval{2};
  static constexpr int kSessionRetries = 30;

  // Front.
  windowHandle ownWindow() override { return window_.load(); }
  void opticalStageChanged() override;
  void statusChanged() override;
  void keyBindingsChanged() override;
  void openControlPage() override;
  // The Windows session ends: native stages are put back and the App shut
  // down before the window procedure returns.
  void endForSession();
  void quit() override;

 private:
  static std::uintptr_t windowProcedure(windowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                        std::uintptr_t lParam);
  iconHandle loadProgramIcon();
  void dispatch(std::optional<Command> command);
  // A tray item: its command or the setting it chooses, on a worker.
  void dispatchMenuItem(std::uintptr_t id);
  // Window thread: the tray's tip says what is on stage.
  void showStageInTip();
  void handleTrayCallback(windowHandle window, std::uintptr_t mouseMessage);
  // Window thread: asks for the session's lock and unlock notifications;
  // false when refused.
  bool registerSessionNotification(windowHandle window);
  // A thread that has the window thread try again until it is accepted;
  // it waits on nothing but its own wake-up and is joined when the window goes.
  void retrySessionNotification(windowHandle window);
  void stopSessionRetry() EXCLUDES(retryMutex_);

  App& app_;
  Shell& shell_;
  WindowThread windowThread_;
  Tray tray_;
  ControlApi api_;
  std::unique_ptr<ControlServer> server_;
  std::atomic<int> port_{0};
  std::atomic<windowHandle> window_{};
  // Lock and unlock notifications to the window: window thread only.
  ScopedSessionNotification sessionNotification_;
  std::chrono::milliseconds sessionRetryInterval_ = kSessionRetryInterval;
  Mutex retryMutex_;
  CondVar retryWake_;
  bool retryStop_ GUARDED_BY(retryMutex_) = false;
  std::thread sessionRetry_;
  // Explorer broadcasts this registered message when it starts again after
  // a crash or a restart; every notification-area icon is gone by then and
  // must be added again. 0 until the window exists.
  std::atomic<std::uint32_t> taskbarCreatedMessage_{0};
};

}  // namespace vistrel
