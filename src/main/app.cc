#include "src/main/app.h"

#include "src/commands/key_bindings.h"
#include "src/control/browser.h"
#include "src/control/http_server.h"
#include "src/main/command_line.h"
#include "src/main/reports.h"
#include "src/platform/platform.h"
#include "src/settings/settings.h"
#include "src/settings/view_settings.h"
#include "src/shell/esc_hotkey.h"
#include "src/shell/hidden_window.h"
#include "src/shell/single_instance.h"
#include "src/shell/tray.h"
#include "src/stage/stage_state.h"
#include "src/stage/toggle.h"
#include "src/stage/view.h"
#include "src/stage/watcher.h"

namespace vistrel {
namespace {

void attachConsoleIfNeeded() {
  Platform& os = platform();
  if (os.GetStdHandle(STD_OUTPUT_HANDLE) == 0) os.AttachConsole(ATTACH_PARENT_PROCESS);
}

void setDpiAwareness() {
  Platform& os = platform();
  bool found = false;
  os.SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, &found);
  if (!found) os.SetProcessDPIAware();
}

// The message loop can end with an optical stage on (WM_DESTROY, the session
// ending). The magnifier keeps its last view after the program is gone, so
// the optical stage is ended and the screen put back to factor 1 and the
// identity matrix first. Natively resized windows stay as they are.
void endOpticalStageForShutdown() EXCLUDES(g_stage.mutex) {
  MutexLock lock(g_stage.mutex);
  bool staged = g_stage.magActive;
  g_stage.magActive = false;  // no later tick finds the stage on
  if (staged && g_stage.magReady) viewReset();
}

int runReport(const CommandLine& options) {
  StageConfig config;
  {
    MutexLock lock(g_stage.mutex);
    config = g_stage.config;
  }
  bool magReady = g_stage.magReady;
  std::string report =
      options.selfTest ? selfTestReport(magReady, platform().user32Loaded()) : statusReport(magReady, config);
  emitReport(report, options.out);
  stopViewThread();
  return 0;
}

int runTray(const CommandLine& options) {
  g_stage.controlPort.store(startHTTPServer());
  HiddenWindow hidden = createHiddenWindow();
  setOpticalStageListener(&requestEscHotkeySync);
  addTrayIcon(hidden.window, hidden.icon);
  registerHotkeys(hidden.window);
  startDoubleTapCtrlWatcher();
  if (options.gui) openBrowserUI();

  runMessageLoop();

  stopDoubleTapCtrlWatcher();
  unregisterHotkeys(hidden.window);
  deleteTrayIcon();
  endOpticalStageForShutdown();
  stopViewThread();  // applies the reset, then MagUninitialize
  return 0;
}

}  // namespace

int vistrelMain(const std::string& programPath, const std::vector<std::string>& args) {
  ParseResult parsed = parseCommandLine(args);
  if (parsed.outcome == ParseResult::Outcome::kHelp) {
    platform().writeStderr(usageText(programPath));
    return 0;
  }
  if (parsed.outcome == ParseResult::Outcome::kError) {
    platform().writeStderr(parsed.error + "\n" + usageText(programPath));
    return 2;
  }
  const CommandLine& options = parsed.options;
  bool reportMode = options.selfTest || options.status;
  if (reportMode) attachConsoleIfNeeded();
  if (!reportMode && !claimSingleInstance()) return 0;  // the running one opens its page
  setDpiAwareness();
  loadConfig();
  loadViewSettings();
  loadKeyBindings();
  g_stage.magReady.store(startViewThread());
  if (reportMode) return runReport(options);
  return runTray(options);
}

}  // namespace vistrel
