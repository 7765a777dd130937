#include "src/main/vistrel_main.h"

#include "src/app/app.h"
#include "src/base/win_constants.h"
#include "src/main/command_line.h"
#include "src/main/crash_handlers.h"
#include "src/main/reports.h"
#include "src/ui/hidden_window.h"
#include "src/ui/single_instance.h"
#include "src/ui/ui.h"

namespace vistrel {
namespace {

void attachConsoleIfNeeded(System& system) {
  if (system.GetStdHandle(STD_OUTPUT_HANDLE) == 0) system.AttachConsole(ATTACH_PARENT_PROCESS);
}

void setDpiAwareness(System& system) {
  bool found = false;
  system.SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, &found);
  if (!found) system.SetProcessDPIAware();
}

// How long -status waits for a running program to answer.
constexpr std::chrono::milliseconds kRunningProgramWait{1500};

// The table to the console, the JSON to -out (and check.json, always).
int runCheck(const Os& os, App& app, const CommandLine& options, bool anotherRuns) {
  CheckReport report = app.checkThisPc(/*inRunningProgram=*/false, anotherRuns);
  os.system.writeStdout(checkReportTable(report));
  if (!options.out.empty()) os.system.writeFile(options.out, encodeCheckReport(report));
  return 0;
}

int runReport(const Os& os, App& app, const CommandLine& options, bool anotherRuns) {
  if (options.check) return runCheck(os, app, options, anotherRuns);
  bool magReady = app.magReady();
  std::string report;
  if (options.selfTest) {
    report = selfTestReport(magReady, os.shell.user32Loaded());
  } else {
    // A running program keeps its port in view.json.
    int port = app.settings().view().controlPort;
    std::optional<RunningProgram> running = port ? fetchRunningStatus(port, kRunningProgramWait) : std::nullopt;
    report = statusReport(magReady, app.settings().config(), running);
  }
  emitReport(os.system, report, options.out);
  return 0;
}

}  // namespace

int vistrelMain(const Os& os, const std::string& programPath, const std::vector<std::string>& args, bool printAddress) {
  ParseResult parsed = parseCommandLine(args);
  const CommandLine& options = parsed.options;
  bool reportMode = options.selfTest || options.status || options.check;
  // A GUI-subsystem program has no console of its own: every mode that
  // prints (the usage, an error, the version, a report) writes to the
  // console it was started from.
  if (parsed.outcome != ParseResult::Outcome::kRun || reportMode || options.version) {
    attachConsoleIfNeeded(os.system);
  }
  if (parsed.outcome == ParseResult::Outcome::kHelp) {
    os.system.writeStderr(helpText(programPath));
    return 0;
  }
  if (parsed.outcome == ParseResult::Outcome::kError) {
    os.system.writeStderr(parsed.error + "\n" + usageText(programPath));
    return 2;
  }
  if (options.version) {
    os.system.writeStdout(std::string("Vistrel ") + kVersion + "\n");
    return 0;
  }
  // The sign-in shortcut's -background starts quietly, also when a copy
  // already runs; any other start opens the running one's page.
  SecondStartAsks asks = options.background && !options.gui ? SecondStartAsks::kNothing : SecondStartAsks::kOpenPage;
  InstanceClaim claim =
      reportMode ? InstanceClaim::kFirst : claimSingleInstance(os.shell, kFirstInstanceReadyLimit, asks);
  if (claim == InstanceClaim::kAnotherRuns) return 0;  // the running one opens its page if asked
  setDpiAwareness(os.system);
  App app(os);
  if (reportMode) {
    // The check beside a running Vistrel leaves its magnifier alone.
    bool anotherRuns = options.check && present(os.shell.FindWindowW(kHiddenWindowClass));
    app.start(anotherRuns ? App::Purpose::kReportBesideRunning : App::Purpose::kReport);
    return runReport(os, app, options, anotherRuns);
  }
  app.start();
  if (claim == InstanceClaim::kHeldByNoWindow) {
    app.log().write("started although the single-instance name was held: no window of a running Vistrel answered");
  }
  installCrashHandlers(app, os.system);
  Ui ui(app);
  int status = ui.run(options.gui || app.firstRun(), printAddress);
  // While the Ui still stands: work under way may still call on it.
  app.shutdown();
  removeCrashHandlers();
  return status;
}

}  // namespace vistrel
