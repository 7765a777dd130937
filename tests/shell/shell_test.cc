/*
 * Drives the hidden window's procedure with the messages Windows would send and checks what the
 * shell does in answer. Hotkeys, menu entries and tray clicks go in through send(), which also
 * waits for the commands they start, so a test can read the stage state or the simulated desktop's
 * call log right after it. Many checks compare whole call strings, so argument values and call
 * order are part of what is tested. The Esc test instead runs a real message loop, because that
 * hotkey is registered and released by messages posted to the window's thread.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "src/commands/command_table.h"
#include "src/shell/esc_hotkey.h"
#include "src/shell/hidden_window.h"
#include "src/shell/tray.h"
#include "tests/stage/stage_fixture.h"

namespace vistrel {
namespace {

// Adds the hidden window to the staged desktop. The base constructors run first, so the simulated
// platform is already installed when the window is created.
class ShellTest : public StageTest {
 protected:
  ShellTest() { hidden = createHiddenWindow(); }
  // Calls the window procedure as the loop would, then lets the commands it
  // dispatched finish and runs what they handed back to the window thread.
  std::uintptr_t send(std::uint32_t message, std::uintptr_t wParam, std::uintptr_t lParam = 0) {
    // The result is kept before the waiting starts, so tests see what the procedure itself
    // answered. Waiting for the commands must come before running the window thread's tasks, since
    // the commands are what queue those tasks.
    std::uintptr_t result = wndProc(hidden.window, message, wParam, lParam);
    waitForDispatchedCommandsForTesting();
    runWindowThreadTasks();
    return result;
  }
  std::string fitMode() {
    // Commands run on other threads, so the state is read under its mutex and a copy is returned.
    MutexLock lock(g_stage.mutex);
    return g_stage.fitMode;
  }
  bool lowVision() {
    MutexLock lock(g_stage.mutex);
    return g_stage.config.LowVisionProfile;
  }
  HiddenWindow hidden;
};

TEST_F(ShellTest, HiddenWindowAndTheTenHotkeysInOrder) {
  EXPECT_EQ(g_stage.hiddenWindow.load(), hidden.window);
  EXPECT_EQ(sim.callsStartingWith("RegisterClassExW"),
            std::vector<std::string>{"RegisterClassExW(VistrelHiddenWindow, 80)"});
  EXPECT_EQ(sim.callsStartingWith("CreateWindowExW"),
            std::vector<std::string>{"CreateWindowExW(0, VistrelHiddenWindow, VistrelHiddenWindow, 0, 0, 0, 0, 0, 0)"});
  sim.clearCalls();
  registerHotkeys(hidden.window);
  std::string h = std::to_string(hidden.window);
  // The second number combines modifier bits: 0x4000 is MOD_NOREPEAT, 1 Alt, 2 Ctrl and 4 Shift,
  // so 0x4006 is Ctrl+Shift without auto-repeat. Identifiers 10 and 11, the F3 pair, are
  // registered between 3 and 4, and the comparison holds that order fixed.
  EXPECT_EQ(sim.calls(), (std::vector<std::string>{
                             "RegisterHotKey(" + h + ", 1, 0x4002, 0xC0)",
                             "RegisterHotKey(" + h + ", 2, 0x4001, 0xC0)",
                             "RegisterHotKey(" + h + ", 3, 0x4006, 0xC0)",
                             "RegisterHotKey(" + h + ", 10, 0x4000, 0x72)",
                             "RegisterHotKey(" + h + ", 11, 0x4004, 0x72)",
                             "RegisterHotKey(" + h + ", 4, 0x4002, 0xBB)",
                             "RegisterHotKey(" + h + ", 5, 0x4002, 0xBD)",
                             "RegisterHotKey(" + h + ", 6, 0x4002, 0x30)",
                             "RegisterHotKey(" + h + ", 7, 0x4006, 0x49)",
                             "RegisterHotKey(" + h + ", 8, 0x4006, 0x53)",
                         }));
  sim.clearCalls();
  unregisterHotkeys(hidden.window);
  std::vector<std::string> unregistered = sim.callsStartingWith("UnregisterHotKey");
  // One call more than registerHotkeys made. Identifier 9 is absent from the list above, yet it is
  // handled as a hotkey in the next test.
  ASSERT_EQ(unregistered.size(), 11u);
  EXPECT_EQ(unregistered.front(), "UnregisterHotKey(" + h + ", 1)");
  EXPECT_EQ(unregistered.back(), "UnregisterHotKey(" + h + ", 11)");
}

TEST_F(ShellTest, HotkeysRunTheirCommands) {
  struct Case {
    std::uintptr_t id;
    const char* expectedFit;
  };
  for (Case c : {Case{1, "fitScreen"}, Case{2, "fitScreen"}, Case{10, "fitScreen"}, Case{3, "fitHorizontalWidth"},
                 Case{11, "fitHorizontalWidth"}}) {
    // Toggling the mode that is already active ends the stage, so each case has to start from
    // none.
    restoreStage();
    {
      MutexLock lock(g_stage.mutex);
      // A restore leaves the last fit mode in place. Overwriting it ensures that the value checked
      // below was set by this hotkey and not by the case before.
      g_stage.fitMode = "none";
    }
    EXPECT_EQ(send(WM_HOTKEY, c.id), 0u);
    EXPECT_TRUE(magActive()) << c.id;
    EXPECT_EQ(fitMode(), c.expectedFit) << c.id;
  }
  // Identifier 9 restores, ending the optical stage the last case left active.
  send(WM_HOTKEY, 9);
  EXPECT_FALSE(magActive());
  // Five steps in and one out leave four net steps, which at 0.5 each take the zoom from 1.0 to
  // 3.0.
  for (int i = 0; i < 5; ++i) send(WM_HOTKEY, 4);
  send(WM_HOTKEY, 5);
  EXPECT_EQ(zoom(), 3.0);
  send(WM_HOTKEY, 6);
  EXPECT_EQ(zoom(), 1.0);
  send(WM_HOTKEY, 7);
  EXPECT_EQ(lastMessage(), "Filter: smartInvert");
}

TEST_F(ShellTest, ForeignHotkeyIdentifiersAndUnknownMessages) {
  sim.clearCalls();
  // The values just outside the range 1 to 11, and one with all bits set, as a negative identifier
  // would arrive. They are answered with 0 and cause no platform call.
  for (std::uintptr_t id : {std::uintptr_t{0}, std::uintptr_t{12}, static_cast<std::uintptr_t>(-1)}) {
    EXPECT_EQ(send(WM_HOTKEY, id), 0u);
  }
  EXPECT_TRUE(sim.calls().empty());
  // A message the procedure does not know goes on to DefWindowProcW with its parameters unchanged.
  send(0x0400 + 7, 1, 2);
  EXPECT_EQ(sim.calls(),
            std::vector<std::string>{"DefWindowProcW(" + std::to_string(hidden.window) + ", 0x407, 1, 2)"});
  send(WM_DESTROY, 0);
  EXPECT_EQ(sim.calls().back(), "PostQuitMessage(0)");
}

TEST_F(ShellTest, TrayTipEscapesEveryAmpersand) {
  // Each ampersand is tripled, including neighbouring ones: two become six. Text without any
  // passes through unchanged.
  EXPECT_EQ(escapedTrayTip(u"A & B"), u"A &&& B");
  EXPECT_EQ(escapedTrayTip(u"&&"), u"&&&&&&");
  EXPECT_EQ(escapedTrayTip(u"none"), u"none");
}

TEST_F(ShellTest, WithoutResourcesTheStockIconServes) {
  sim.setProgramIconAvailable(false);
  HiddenWindow second = createHiddenWindow();
  // 0x7F00 is the system's IDI_APPLICATION. With the program's resources available the icon is
  // 0x7E01, as TrayIconRecord checks.
  EXPECT_EQ(second.icon, 0x7F00u);
}

TEST_F(ShellTest, ExplorerRestartingBringsTheTrayIconBack) {
  std::vector<std::string> registered = sim.callsStartingWith("RegisterWindowMessageW");
  ASSERT_EQ(registered, std::vector<std::string>{"RegisterWindowMessageW(TaskbarCreated)"});
  // Registering the same name again yields the same number, which is how the test learns the
  // identifier the window procedure listens for. It is assigned at run time, so the expected text
  // below is built from it.
  std::uint32_t taskbarCreated = sim.RegisterWindowMessageW(u"TaskbarCreated");
  // The final 1 is MSGFLT_ALLOW. It lets the broadcast reach this window even when the program
  // runs at a higher integrity level than Explorer.
  EXPECT_EQ(
      sim.callsStartingWith("ChangeWindowMessageFilterEx"),
      std::vector<std::string>{"ChangeWindowMessageFilterEx(" + std::to_string(hidden.window) + ", 0x" +
                               (std::ostringstream() << std::hex << std::uppercase << taskbarCreated).str() + ", 1)"});
  sim.clearCalls();
  send(taskbarCreated, 0, 0);
  EXPECT_TRUE(sim.callsStartingWith("Shell_NotifyIconW").empty()) << "no icon was added yet";

  addTrayIcon(hidden.window, hidden.icon);
  sim.clearCalls();
  send(taskbarCreated, 0, 0);
  std::string h = std::to_string(hidden.window);
  // The leading 0 is NIM_ADD: a restarted taskbar has lost the icon, so it must be added anew and
  // not modified.
  EXPECT_EQ(sim.callsStartingWith("Shell_NotifyIconW"),
            std::vector<std::string>{"Shell_NotifyIconW(0, 976, " + h + ", 1, 7, 1066)"});
  EXPECT_TRUE(sim.callsStartingWith("DefWindowProcW").empty());
  // The fixture does not reset the tray, so the test takes its own icon away.
  deleteTrayIcon();
}

TEST_F(ShellTest, TrayIconRecord) {
  notifyIconData data = makeTrayIconData(hidden.window, hidden.icon);
  // The size of the full 64-bit NOTIFYICONDATAW, by which the shell tells which layout it was
  // given.
  EXPECT_EQ(data.CbSize, 976u);
  EXPECT_EQ(data.HWnd, hidden.window);
  EXPECT_EQ(data.UID, 1u);
  // NIF_MESSAGE, NIF_ICON and NIF_TIP together (1 + 2 + 4), marking the callback, icon and tip
  // fields as valid.
  EXPECT_EQ(data.UFlags, 7u);
  EXPECT_EQ(data.UCallbackMessage, 1066u);
  EXPECT_EQ(data.HIcon, hidden.icon);
  EXPECT_EQ(hidden.icon, 0x7E01u) << "the program's own icon";
  // Shown as "Vistrel - Instant Fullscreen & Accessibility Zoom".
  EXPECT_EQ(std::u16string(data.SzTip), u"Vistrel - Instant Fullscreen &&& Accessibility Zoom");
  // With version 0 the callback's lParam is the plain mouse message, the form in which the click
  // tests below send it.
  EXPECT_EQ(data.UVersion, 0u);
  addTrayIcon(hidden.window, hidden.icon);
  ASSERT_TRUE(sim.trayIcon().has_value());
  deleteTrayIcon();
  EXPECT_FALSE(sim.trayIcon().has_value());
}

TEST_F(ShellTest, RightClickShowsTheMenuAtTheCursor) {
  sim.setCursor({900, 530});
  EXPECT_EQ(send(kTrayCallbackMessage, 0, WM_RBUTTONUP), 0u);
  std::optional<SimDesktop::ShownMenu> menu = sim.lastShownMenu();
  ASSERT_TRUE(menu.has_value());
  // TPM_BOTTOMALIGN (0x20) with TPM_RIGHTALIGN (0x8): the menu's lower right corner sits at the
  // cursor, so it opens up and to the left, away from a taskbar at the bottom.
  EXPECT_EQ(menu->flags, 0x28u);
  EXPECT_EQ(menu->at, (point{900, 530}));
  EXPECT_EQ(menu->owner, hidden.window);
  EXPECT_TRUE(menu->destroyed);
  std::vector<std::uintptr_t> ids;
  std::vector<std::u16string> labels;
  for (const auto& item : menu->items) {
    ids.push_back(item.id);
    labels.push_back(item.label);
  }
  // The zeros are the two separators. The order is that of display, not of number: 1004 comes
  // after 1006.
  EXPECT_EQ(ids, (std::vector<std::uintptr_t>{1001, 0, 1002, 1003, 1005, 1006, 1004, 1007, 0, 1008}));
  EXPECT_EQ(labels,
            (std::vector<std::u16string>{u"Open Vistrel Controls...", u"", u"Latch Zoom In / Out (F3 or Ctrl+~)",
                                         u"Maximize Horizontal Width (Shift+F3 or Ctrl+Shift+~)",
                                         u"Cycle Low-Vision Filter (Ctrl+Shift+I)",
                                         u"Speak Under Cursor (Ctrl+Shift+S)", u"Toggle Ulvo / Low-Vision Comfort Mode",
                                         u"Restore Window / Exit Zoom (Esc)", u"", u"Quit Vistrel"}));
  EXPECT_EQ(menu->items[1].flags, MF_SEPARATOR);
  // SetForegroundWindow on the owner comes before the menu is tracked.
  std::vector<std::string> calls = sim.calls();
  // Finds the first recorded call with this prefix. The iterators all point into one copy of the
  // log, so comparing them compares the order of the calls.
  auto at = [&](const std::string& prefix) {
    return std::find_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
  };
  // Windows closes a tray menu on a click elsewhere only if its owner is in the foreground, hence
  // this call first. The empty message posted after tracking belongs to the same well-known
  // sequence.
  EXPECT_LT(at("SetForegroundWindow(" + std::to_string(hidden.window)), at("TrackPopupMenu"));
  EXPECT_LT(at("TrackPopupMenu"), at("PostMessageW(" + std::to_string(hidden.window) + ", 0x0, 0, 0)"));
  EXPECT_LT(at("PostMessageW"), at("DestroyMenu"));
}

TEST_F(ShellTest, OtherTrayMouseMessagesDoNothing) {
  sim.clearCalls();
  for (std::uintptr_t mouse : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}) {
    // The left button acts on release, so neither the press nor the double click may open the
    // page.
    EXPECT_EQ(send(kTrayCallbackMessage, 0, mouse), 0u);
  }
  EXPECT_TRUE(sim.calls().empty());
}

TEST_F(ShellTest, LeftClickOpensThePageOnlyWithAServer) {
  std::string log = installRecorder("rundll32");
  send(kTrayCallbackMessage, 0, WM_LBUTTONUP);
  EXPECT_TRUE(sim.callsStartingWith("CreateProcessW").empty());
  // A port now stands for a running control server. The tray click and menu entry 1001 then each
  // launch the page, and the port appears in the launched address.
  g_stage.controlPort = 4321;
  send(kTrayCallbackMessage, 0, WM_LBUTTONUP);
  send(WM_COMMAND, 1001);
  std::vector<std::string> launches = sim.callsStartingWith("CreateProcessW");
  ASSERT_EQ(launches.size(), 2u);
  EXPECT_EQ(launches[0], "CreateProcessW(" + home + "/bin/rundll32 url.dll,FileProtocolHandler http://127.0.0.1:4321)");
}

TEST_F(ShellTest, MenuCommandsUseTheLowWordOnly) {
  sim.clearCalls();
  // 1000 and 1009 are the neighbours of the valid range 1001 to 1008.
  EXPECT_EQ(send(WM_COMMAND, 1000), 0u);
  EXPECT_EQ(send(WM_COMMAND, 1009), 0u);
  EXPECT_TRUE(sim.calls().empty()) << "never passed to DefWindowProcW";
  // Windows puts the notification source in the high word of wParam. With 3 there, the low word
  // 1002 must still select the zoom entry.
  send(WM_COMMAND, 0x30000 | 1002);
  EXPECT_TRUE(magActive());
  send(WM_COMMAND, 1007);
  EXPECT_FALSE(magActive());
  send(WM_COMMAND, 1003);
  EXPECT_EQ(fitMode(), "fitHorizontalWidth");
  send(WM_COMMAND, 1005);
  EXPECT_EQ(lastMessage(), "Filter: smartInvert");
}

TEST_F(ShellTest, ProfileEntryTogglesBetweenTheProfiles) {
  send(WM_COMMAND, 1004);
  EXPECT_TRUE(lowVision());
  send(WM_COMMAND, 1004);
  EXPECT_FALSE(lowVision());
  EXPECT_EQ(lastMessage(), "Studio Mode active");
}

TEST_F(ShellTest, QuitRestoresThenEndsTheLoop) {
  // This engine resizes the window itself, so quitting has something visible to undo.
  setConfig("smartHybrid");
  toggleStage("fitScreen");
  send(WM_COMMAND, 1008);
  EXPECT_EQ(sim.windowRect(window), kWindowRect);
  // The quit comes last in the log, after the move that puts the window back.
  EXPECT_EQ(sim.calls().back(), "PostQuitMessage(0)");
}

TEST_F(ShellTest, EscIsHeldOnlyDuringAnOpticalStage) {
  // SimTest clears the listener for each test, so without this line no stage change would reach
  // the hotkey code.
  setOpticalStageListener(&requestEscHotkeySync);
  // Plays the window thread's loop. A command started by one message may post another, so it
  // repeats until the queue is still empty after all commands have finished.
  auto pump = [&] {
    msg message;
    do {
      while (sim.pendingMessages() > 0 && sim.GetMessageW(&message, 0, 0, 0) > 0) sim.DispatchMessageW(message);
      waitForDispatchedCommandsForTesting();
    } while (sim.pendingMessages() > 0);
  };
  toggleStage("fitScreen");
  EXPECT_EQ(sim.hotkeys().count(kEscHotkeyId), 0u) << "registered on the window's thread, not here";
  pump();
  ASSERT_EQ(sim.hotkeys().count(kEscHotkeyId), 1u);
  EXPECT_EQ(sim.hotkeys()[kEscHotkeyId].key, VK_ESCAPE);
  EXPECT_EQ(sim.hotkeys()[kEscHotkeyId].modifiers, MOD_NOREPEAT);

  // The press only queues a message. The pump then runs the restore and also the release of Esc
  // that follows from it.
  ASSERT_TRUE(sim.pressHotkey(0, VK_ESCAPE));
  pump();
  EXPECT_FALSE(magActive());
  EXPECT_EQ(sim.hotkeys().count(kEscHotkeyId), 0u);
  EXPECT_FALSE(sim.pressHotkey(0, VK_ESCAPE)) << "Esc belongs to other programs again";

  setConfig("smartHybrid");
  toggleStage("fitScreen");  // a native stage does not take Esc
  pump();
  EXPECT_EQ(sim.hotkeys().count(kEscHotkeyId), 0u);
}

}  // namespace
}  // namespace vistrel
