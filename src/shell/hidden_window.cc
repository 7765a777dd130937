#include "src/shell/hidden_window.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "src/commands/command.h"
#include "src/commands/command_table.h"
#include "src/commands/key_bindings.h"
#include "src/platform/platform.h"
#include "src/platform/window_messages.h"
#include "src/platform/window_thread.h"
#include "src/shell/tray.h"
#include "src/stage/stage_state.h"

namespace vistrel {
namespace {

const char16_t* const kClassName = kHiddenWindowClass;

// Explorer broadcasts this registered message when it starts again after a
// crash or a restart; every notification-area icon is gone by then and must
// be added again. 0 until the window exists.
std::atomic<std::uint32_t> g_taskbarCreatedMessage{0};

iconHandle loadProgramIcon() {
  Platform& os = platform();
  iconHandle icon = os.LoadIconW(os.programInstance(), kProgramIconId);
  return icon ? icon : os.LoadIconW(0, IDI_APPLICATION);  // a build without resources
}

void dispatchBoundCommand(std::optional<Command> command) {
  if (command) dispatchCommand(*command);
}

}  // namespace

HiddenWindow createHiddenWindow() {
  Platform& os = platform();
  HiddenWindow hidden;
  hidden.icon = loadProgramIcon();
  wndClassEx windowClass;
  windowClass.CbSize = sizeof(wndClassEx);
  windowClass.LpfnWndProc = &wndProc;
  windowClass.HIcon = hidden.icon;
  windowClass.LpszClassName = kClassName;
  os.RegisterClassExW(windowClass);
  hidden.window = os.CreateWindowExW(0, kClassName, kClassName, WS_OVERLAPPED, 0, 0, 0, 0, 0);
  g_stage.hiddenWindow.store(hidden.window);
  std::uint32_t taskbarCreated = os.RegisterWindowMessageW(u"TaskbarCreated");
  // Explorer runs at medium integrity; were this program ever elevated,
  // the system would drop Explorer's broadcast to it unless allowed here.
  if (taskbarCreated) os.ChangeWindowMessageFilterEx(hidden.window, taskbarCreated, MSGFLT_ALLOW);
  g_taskbarCreatedMessage.store(taskbarCreated);
  attachWindowThread(hidden.window);
  return hidden;
}

void registerHotkeys(windowHandle window) { registerKeyBindings(window); }

void unregisterHotkeys(windowHandle window) { unregisterKeyBindings(window); }

void runMessageLoop() {
  Platform& os = platform();
  msg message;
  for (;;) {
    std::int32_t result = os.GetMessageW(&message, 0, 0, 0);
    if (result <= 0) break;  // WM_QUIT, or an error
    os.TranslateMessage(message);
    os.DispatchMessageW(message);
  }
}

std::uintptr_t wndProc(windowHandle window, std::uint32_t message, std::uintptr_t wParam, std::uintptr_t lParam) {
  switch (message) {
    case WM_DESTROY: platform().PostQuitMessage(0); return 0;
    case WM_HOTKEY: dispatchBoundCommand(commandForHotkey(wParam)); return 0;
    case WM_COMMAND: dispatchBoundCommand(commandForMenuItem(wParam & 0xFFFF)); return 0;
    case kTrayCallbackMessage: handleTrayCallback(window, lParam); return 0;
    case kRunWindowTasksMessage: runWindowThreadTasks(); return 0;
    case kOpenControlPageMessage: dispatchCommand(Command::kOpenControlPage); return 0;
    default: break;
  }
  if (message != 0 && message == g_taskbarCreatedMessage.load()) {
    restoreTrayIcon();
    return 0;
  }
  return platform().DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace vistrel
