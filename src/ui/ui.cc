#include "src/ui/ui.h"

#include <chrono>

#include "src/base/bounded_call.h"
#include "src/base/win_constants.h"
#include "src/core/command_table.h"
#include "src/core/key_combo.h"
#include "src/core/status_codec.h"
#include "src/core/tray_tip.h"
#include "src/ui/browser.h"
#include "src/ui/window_messages.h"

namespace vistrel {
namespace {

constexpr std::chrono::seconds kRegistrationWait{3};

// The window procedure is a plain function the system calls: it finds the
// Ui through the one hidden window it serves.
std::atomic<Ui*> g_windowOwner{nullptr};

}  // namespace

Ui::Ui(App& app)
    : app_(app),
      shell_(app.os().shell),
      windowThread_(shell_),
      tray_(shell_, app.os().desktop, app.keys(), app.settings(),
            [&app](std::function<void()> work) { return app.actions().inBackground(std::move(work)); }),
      api_(app) {
  app_.attachFront(this);
}

Ui::~Ui() {
  stopSessionRetry();
  stopServer();
  app_.attachFront(nullptr);
  Ui* self = this;
  g_windowOwner.compare_exchange_strong(self, nullptr);
}

int Ui::run(bool openPage, bool printAddress) {
  if (startServer()) {
    std::string address = "http://127.0.0.1:" + std::to_string(port_.load()) + "/";
    app_.log().write("control page: " + address);
    if (printAddress) app_.os().system.writeStdout("Vistrel is running. Control page: " + address + "\n");
  } else {
    app_.log().write("control page: the server could not start");
  }
  HiddenWindow hidden = createWindow();
  tray_.add(hidden.window, hidden.icon);
  showStageInTip();
  registerHotkeys();
  app_.startWatcher();
  if (openPage) openControlPage();

  runMessageLoop();

  stopServer();  // no action arrives from now on
  app_.watcher().stop();
  unregisterHotkeys();
  tray_.remove();
  stopSessionRetry();
  sessionNotification_.reset();  // before the window goes
  return 0;
}

bool Ui::startServer(const ControlServerLimits& limits) {
  SettingsStore& settings = app_.settings();
  int lastPort = settings.view().controlPort;
  server_ = ControlServer::start(api_, limits, lastPort);
  int port = server_ ? server_->port() : 0;
  port_.store(port);
  if (port && port != lastPort) {
    if (lastPort) {
      app_.log().write("control page: port " + std::to_string(lastPort) + " was not free; now " + std::to_string(port));
    }
    settings.updateView([port](ViewSettings& v) { v.controlPort = port; });
  }
  return server_ != nullptr;
}

void Ui::stopServer() {
  if (server_) server_->stop();
}

iconHandle Ui::loadProgramIcon() { return shell_.loadProgramIcon(kProgramIconId); }

HiddenWindow Ui::createWindow() {
  g_windowOwner.store(this);
  HiddenWindow hidden;
  hidden.icon = loadProgramIcon();
  wndClassEx windowClass;
  windowClass.CbSize = sizeof(wndClassEx);
  windowClass.LpfnWndProc = &windowProcedure;
  windowClass.HIcon = hidden.icon;
  windowClass.LpszClassName = kHiddenWindowClass;
  shell_.RegisterClassExW(windowClass);
  hidden.window =
      shell_.CreateWindowExW(0, kHiddenWindowClass, kHiddenWindowClass, WS_OVERLAPPED, 0, 0, 0, 0, kNoWindow);
  window_.store(hidden.window);
  std::uint32_t taskbarCreated = shell_.RegisterWindowMessageW(u"TaskbarCreated");
  // Explorer runs at medium integrity; were this program ever elevated,
  // the system would drop Explorer's broadcast to it unless allowed here.
  if (taskbarCreated) shell_.ChangeWindowMessageFilterEx(hidden.window, taskbarCreated, MSGFLT_ALLOW);
  taskbarCreatedMessage_.store(taskbarCreated);
  // The unlock is when the secure desktop has left the colour effect as it
  // pleased; the notification is asked for once and undone in run().
  if (!registerSessionNotification(hidden.window)) retrySessionNotification(hidden.window);
  windowThread_.attach(hidden.window);
  return hidden;
}

bool Ui::registerSessionNotification(windowHandle window) {
  if (sessionNotification_) return true;
  if (!shell_.WTSRegisterSessionNotification(window, NOTIFY_FOR_THIS_SESSION)) return false;
  sessionNotification_ = ScopedSessionNotification(shell_, window);
  return true;
}

void Ui::retrySessionNotification(windowHandle window) {
  app_.log().write("the session's lock notifications were refused: tried again every 2 s for a minute");
  sessionRetry_ = std::thread([this, window] {
    for (int attempt = 1; attempt <= kSessionRetries; ++attempt) {
      {
        MutexLock lock(retryMutex_);
        retryWake_.waitFor(retryMutex_, sessionRetryInterval_, [this]() REQUIRES(retryMutex_) { return retryStop_; });
        if (retryStop_) return;
      }
      windowThread_.post([this, window, attempt] {
        if (sessionNotification_ || !registerSessionNotification(window)) return;
        app_.log().write("the session's lock notifications were accepted at try " + std::to_string(attempt + 1));
        MutexLock lock(retryMutex_);
        retryStop_ = true;
        retryWake_.signalAll();
      });
    }
  });
}

void Ui::stopSessionRetry() {
  {
    MutexLock lock(retryMutex_);
    retryStop_ = true;
    retryWake_.signalAll();
  }
  if (sessionRetry_.joinable()) sessionRetry_.join();
}

void Ui::registerHotkeys() {
  app_.keys().registerAll(window_.load());
  std::vector<BoundKey> keys = app_.keys().boundKeys();
  for (const BoundKey& key : keys) {
    if (key.state == RegistrationState::kTaken) app_.log().write(describeTakenKey(keys, key));
  }
}

void Ui::syncStageHotkeys(windowHandle window) { app_.keys().syncStageKeys(window, app_.stage().live().magActive); }

void Ui::reregisterHotkeys() {
  unregisterHotkeys();
  registerHotkeys();
  syncStageHotkeys(window_.load());  // a change during a stage keeps Esc and the panning keys
}

void Ui::unregisterHotkeys() { app_.keys().unregisterAll(window_.load()); }

void Ui::runMessageLoop() {
  msg message;
  for (;;) {
    std::int32_t result = shell_.GetMessageW(&message, kNoWindow, 0, 0);
    if (result <= 0) break;  // WM_QUIT, or an error
    shell_.TranslateMessage(message);
    shell_.DispatchMessageW(message);
  }
}

std::uintptr_t Ui::windowProcedure(windowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                   std::uintptr_t lParam) {
  Ui* owner = g_windowOwner.load();
  return owner ? owner->handleMessage(window, message, wParam, lParam) : 0;
}

void Ui::dispatch(std::optional<Command> command) {
  // On a worker: a command may wait for a window, and the window thread
  // must keep answering. With no worker to be had, the key press is lost,
  // as one made while the program is busy would be.
  if (command) (void)app_.actions().dispatch(*command);
}

void Ui::dispatchMenuItem(std::uintptr_t id) {
  if (std::optional<Action> action = actionForMenuItem(id)) (void)app_.actions().dispatch(std::move(*action));
}

std::uintptr_t Ui::handleMessage(windowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                 std::uintptr_t lParam) {
  switch (message) {
    case WM_DESTROY: shell_.PostQuitMessage(0); return 0;
    // Closed from outside (taskkill without /f): as Quit, the windows put
    // back first.
    case WM_CLOSE: dispatch(Command::kQuit); return 0;
    case WM_QUERYENDSESSION: return 1;
    case WM_ENDSESSION:
      if (wParam == 0) return 0;  // cancelled
      // The Restart Manager (an installer replacing this program) closes
      // only this program: "the application must shut down".
      if (static_cast<std::uint32_t>(lParam) & ENDSESSION_CLOSEAPP) {
        dispatch(Command::kQuit);
        return 0;
      }
      // The session may end as soon as this returns (WM_ENDSESSION), and a
      // program that takes over 5 s is ended ("Shutdown Changes for Windows
      // Vista"): the windows are put back with moves posted to their
      // threads, which are ending too, and nothing waits beyond 1 s.
      endForSession();
      return 0;
    case WM_HOTKEY: dispatch(app_.keys().commandForHotkey(wParam)); return 0;
    case WM_COMMAND: dispatchMenuItem(wParam & 0xFFFF); return 0;
    case kTrayCallbackMessage: handleTrayCallback(window, lParam); return 0;
    case kRunWindowTasksMessage: windowThread_.runTasks(); return 0;
    case kOpenControlPageMessage: dispatch(Command::kOpenControlPage); return 0;
    // Sent to every top-level window, the hidden one included (WM_DISPLAYCHANGE,
    // WM_SETTINGCHANGE); WM_DPICHANGED reaches it only when its own monitor's
    // scale changes. All pass on to DefWindowProcW.
    case WM_DISPLAYCHANGE: app_.displaysChanged(true); break;
    case WM_DPICHANGED: app_.displaysChanged(false); break;
    case WM_SETTINGCHANGE:
      if (wParam == SPI_SETWORKAREA) app_.displaysChanged(false);
      break;
    case WM_WTSSESSION_CHANGE:
      if (wParam == WTS_SESSION_UNLOCK) app_.sessionUnlocked();
      break;
    default: break;
  }
  if (message != 0 && message == taskbarCreatedMessage_.load()) {
    tray_.restore();
    return 0;
  }
  return shell_.DefWindowProcW(window, message, wParam, lParam);
}

void Ui::handleTrayCallback(windowHandle window, std::uintptr_t mouseMessage) {
  // The icon keeps the classic version (UVersion 0): lParam is the mouse message itself.
  if (mouseMessage == WM_LBUTTONUP) {
    openControlPage();
  } else if (mouseMessage == WM_RBUTTONUP) {
    tray_.showMenu(window);
  }
}

void Ui::opticalStageChanged() {
  windowHandle window = window_.load();
  if (!present(window)) return;
  windowThread_.post([this, window] { syncStageHotkeys(window); });
}

void Ui::statusChanged() {
  if (!present(window_.load())) return;
  windowThread_.post([this] { showStageInTip(); });
}

void Ui::showStageInTip() {
  StatusInputs status = app_.statusInputs();
  tray_.setTip(trayTipText(stageSentence(status), status.checkProblem, kTrayTipLimit - kTrayTipPrefix.size()));
}

void Ui::keyBindingsChanged() {
  windowHandle window = window_.load();
  if (!present(window)) return;  // no window thread (tests): the states stay pending
  if (windowThread_.onWindowThread()) {
    reregisterHotkeys();
    return;
  }
  // Waits for the window thread, so a reply can say what Windows answered.
  BoundedCall<> reregistered;
  windowThread_.post([this, reregistered] {
    reregisterHotkeys();
    reregistered.finish();
  });
  (void)reregistered.waitFor(kRegistrationWait);
}

void Ui::openControlPage() { openBrowserUI(app_.os().system, port_.load()); }

void Ui::endForSession() { app_.endForSession(); }

void Ui::quit() {
  // WM_QUIT goes to the calling thread's queue: it must be posted by the
  // window thread.
  windowThread_.post([this] { shell_.PostQuitMessage(0); });
}

}  // namespace vistrel
