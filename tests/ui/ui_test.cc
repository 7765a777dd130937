/*
 * Checks how the hidden window reacts to hotkeys, tray clicks, menu commands and display or
 * session changes, against a simulated desktop that records the system calls. A test passes a
 * message to the window procedure through send(), or pumps the simulated queue, then compares the
 * recorded calls, the settings or the stage. The test's own thread is the window thread, so work
 * handed back to it waits until the test runs it. The record already holds what creating the
 * window did, so tests clear it before expecting an exact list.
 */
#include <gtest/gtest.h>

#include <utility>

#include <sstream>

#include "src/base/ampersands.h"
#include "src/core/command_table.h"
#include "src/core/filters.h"
#include "src/ui/window_messages.h"
#include "tests/ui/ui_fixture.h"

namespace vistrel {
namespace {

class ShellTest : public UiTest {
 protected:
  // Calls the window procedure as the loop would, then lets the commands it
  // dispatched finish and runs what they handed back to the window thread.
  std::uintptr_t send(std::uint32_t message, std::uintptr_t wParam, std::uintptr_t lParam = 0) {
    // The result is kept from before the waiting, so a test sees what the procedure itself
    // returned.
    std::uintptr_t result = ui.handleMessage(hidden.window, message, wParam, lParam);
    // The wait has to come before runTasks(): a command still running could hand its task over
    // after the queue was emptied, and the test would look too early.
    app.waitIdleForTesting();
    ui.windowThread().runTasks();
    return result;
  }
  bool lowVision() { return config().lowVisionProfile; }
};

TEST_F(ShellTest, HiddenWindowAndTheElevenHotkeysInOrder) {
  EXPECT_EQ(ui.ownWindow(), hidden.window);
  // The fixture's constructor made the window, so these calls are already recorded when the test
  // begins.
  EXPECT_EQ(sim.scene.callsNamed("RegisterClassExW"),
            std::vector<SimCall>{SimCall::of("RegisterClassExW", "VistrelHiddenWindow", 80)});
  EXPECT_EQ(sim.scene.callsNamed("CreateWindowExW"),
            std::vector<SimCall>{
                SimCall::of("CreateWindowExW", 0, "VistrelHiddenWindow", "VistrelHiddenWindow", 0, 0, 0, 0, 0, 0)});
  sim.scene.clearCalls();
  ui.registerHotkeys();
  windowHandle h = hidden.window;
  // The modifiers are MOD_NOREPEAT (0x4000) plus Alt 1, Ctrl 2 and Shift 4: 0x4006 is Ctrl+Shift
  // and 0x4007 is all three. Whole-list equality fixes the order too, and shows that ids 9 and 12
  // to 15 are not taken at start.
  EXPECT_EQ(sim.scene.calls(), (std::vector<SimCall>{
                                   SimCall::of("RegisterHotKey", h, 1, 0x4002, 0xC0),
                                   SimCall::of("RegisterHotKey", h, 2, 0x4001, 0xC0),
                                   SimCall::of("RegisterHotKey", h, 3, 0x4006, 0xC0),
                                   SimCall::of("RegisterHotKey", h, 10, 0x4000, 0x72),
                                   SimCall::of("RegisterHotKey", h, 11, 0x4004, 0x72),
                                   SimCall::of("RegisterHotKey", h, 4, 0x4002, 0xBB),
                                   SimCall::of("RegisterHotKey", h, 5, 0x4002, 0xBD),
                                   SimCall::of("RegisterHotKey", h, 6, 0x4002, 0x30),
                                   SimCall::of("RegisterHotKey", h, 7, 0x4006, 0x49),
                                   SimCall::of("RegisterHotKey", h, 8, 0x4006, 0x53),
                                   SimCall::of("RegisterHotKey", h, 16, 0x4003, 0x79),
                                   SimCall::of("RegisterHotKey", h, 17, 0x4003, 0x7A),
                                   SimCall::of("RegisterHotKey", h, 18, 0x4007, 0x7A),
                                   SimCall::of("RegisterHotKey", h, 19, 0x4003, 0x71),
                               }));
  sim.scene.clearCalls();
  ui.unregisterHotkeys();
  std::vector<SimCall> unregistered = sim.scene.callsNamed("UnregisterHotKey");
  // Fourteen were registered above; ids 9 and 12 to 15 make it nineteen. Those five are released
  // even though no stage has taken them here, so the release does not depend on which keys are
  // held.
  ASSERT_EQ(unregistered.size(), 19u);  // the panning keys' and Esc's included
  EXPECT_EQ(unregistered.front(), SimCall::of("UnregisterHotKey", h, 1));
  EXPECT_EQ(unregistered.back(), SimCall::of("UnregisterHotKey", h, 19));
}

TEST_F(ShellTest, HotkeysRunTheirCommands) {
  struct Case {
    std::uintptr_t id;
    const char* expectedFit;
  };
  for (Case c : {Case{1, "fitScreen"}, Case{2, "fitScreen"}, Case{10, "fitScreen"}, Case{3, "fitHorizontalWidth"},
                 Case{11, "fitHorizontalWidth"}}) {
    // Back to no stage and no fit before each id, so a pass cannot come from what the previous id
    // left behind.
    app.stage().restore();
    app.stage().setFitMode("none");
    EXPECT_EQ(send(WM_HOTKEY, c.id), 0u);
    EXPECT_TRUE(magActive()) << c.id;
    EXPECT_EQ(fitMode(), c.expectedFit) << c.id;
  }
  send(WM_HOTKEY, 9);
  EXPECT_FALSE(magActive());
  // Five presses in and one out have to land on exactly 3.0; then id 6 returns to 1.0 in one
  // press.
  for (int i = 0; i < 5; ++i) send(WM_HOTKEY, 4);
  send(WM_HOTKEY, 5);
  EXPECT_EQ(zoom(), 3.0);
  send(WM_HOTKEY, 6);
  EXPECT_EQ(zoom(), 1.0);
  send(WM_HOTKEY, 7);
  EXPECT_EQ(lastMessage(), "Filter: smart invert");
}

TEST_F(ShellTest, ForeignHotkeyIdentifiersAndUnknownMessages) {
  sim.scene.clearCalls();
  // Id 12 is the left panning key, which has nothing to move while no stage stands. An id of -1
  // must not be cut down or wrapped into one that exists.
  for (std::uintptr_t id : {std::uintptr_t{0}, std::uintptr_t{12}, static_cast<std::uintptr_t>(-1)}) {
    EXPECT_EQ(send(WM_HOTKEY, id), 0u);
  }
  // An empty record also shows that a hotkey message is not passed on to DefWindowProcW, even when
  // its id means nothing.
  EXPECT_TRUE(sim.scene.calls().empty());
  // WM_USER is 0x0400, so this is 0x407: a message the window has no use for reaches the default
  // procedure with both parameters unchanged.
  send(0x0400 + 7, 1, 2);
  EXPECT_EQ(sim.scene.calls(), std::vector<SimCall>{SimCall::of("DefWindowProcW", hidden.window, 0x407, 1, 2)});
  send(WM_DESTROY, 0);
  EXPECT_EQ(sim.scene.calls().back(), SimCall::of("PostQuitMessage", 0));
}

TEST(Ampersands, EachIsDoubledForAToolTipThatTakesPrefixes) {
  EXPECT_EQ(doubledAmpersands(u"A & B"), u"A && B");
  // A pair that is already doubled is doubled again, giving four, so the function must be applied
  // just once to a text.
  EXPECT_EQ(doubledAmpersands(u"&&"), u"&&&&");
  EXPECT_EQ(doubledAmpersands(u"none"), u"none");
}

TEST_F(ShellTest, WithoutResourcesTheStockIconServes) {
  sim.shell.setProgramIconAvailable(false);
  // The fixture's window found its icon before the resource was made unavailable. The choice falls
  // when a window is created, so a second one is needed to see the fallback.
  HiddenWindow second = ui.createWindow();
  EXPECT_EQ(second.icon, iconHandle{0x7F00});
}

TEST_F(ShellTest, ExplorerRestartingBringsTheTrayIconBack) {
  // Read before the test registers the same name below, as that call would be recorded as well.
  std::vector<SimCall> registered = sim.scene.callsNamed("RegisterWindowMessageW");
  ASSERT_EQ(registered, std::vector<SimCall>{SimCall::of("RegisterWindowMessageW", "TaskbarCreated")});
  // Windows gives the same number for the same name, so this yields the message the window listens
  // for.
  std::uint32_t taskbarCreated = sim.shell.RegisterWindowMessageW(u"TaskbarCreated");
  // The last argument, 1, is MSGFLT_ALLOW: it lets the message through to this window even when
  // the sender runs at a lower integrity level, as Explorer does beside an elevated program.
  EXPECT_EQ(sim.scene.callsNamed("ChangeWindowMessageFilterEx"),
            std::vector<SimCall>{SimCall::of("ChangeWindowMessageFilterEx", hidden.window, taskbarCreated, 1)});
  sim.scene.clearCalls();
  send(taskbarCreated, 0, 0);
  EXPECT_TRUE(sim.scene.callsNamed("Shell_NotifyIconW").empty()) << "no icon was added yet";

  ui.tray().add(hidden.window, hidden.icon);
  sim.scene.clearCalls();
  send(taskbarCreated, 0, 0);
  // 0 is NIM_ADD: a restarted Explorer has forgotten its icons, so the icon must be added afresh
  // and not modified. 7 asks for the callback message, the icon and the tip together.
  EXPECT_EQ(sim.scene.callsNamed("Shell_NotifyIconW"),
            std::vector<SimCall>{SimCall::of("Shell_NotifyIconW", 0, 976, hidden.window, 1, 7, 1066)});
  EXPECT_TRUE(sim.scene.callsNamed("DefWindowProcW").empty());
  ui.tray().remove();
}

TEST_F(ShellTest, TrayIconRecord) {
  notifyIconData data = makeTrayIconData(hidden.window, hidden.icon);
  EXPECT_EQ(data.CbSize, 976u);
  EXPECT_EQ(data.HWnd, hidden.window);
  EXPECT_EQ(data.UID, 1u);
  EXPECT_EQ(data.UFlags, 7u);
  // 1066 is WM_USER (1024) plus 42. The Shell sends this number back for mouse events on the icon.
  EXPECT_EQ(data.UCallbackMessage, 1066u);
  EXPECT_EQ(data.HIcon, hidden.icon);
  EXPECT_EQ(hidden.icon, iconHandle{0x7E01}) << "the program's own icon";
  EXPECT_EQ(std::u16string(data.SzTip), u"Vistrel - Instant Fullscreen & Accessibility Zoom");
  // With version 0 the Shell puts the plain mouse message in lParam, which is the form the tray
  // tests send. A later version would pack other values in there.
  EXPECT_EQ(data.UVersion, 0u);
  ui.tray().add(hidden.window, hidden.icon);
  ASSERT_TRUE(sim.shell.trayIcon().has_value());
  ui.tray().remove();
  EXPECT_FALSE(sim.shell.trayIcon().has_value());
}

TEST_F(ShellTest, RightClickShowsTheMenuAtTheCursor) {
  sim.scene.setCursor({900, 530});
  EXPECT_EQ(send(kTrayCallbackMessage, 0, WM_RBUTTONUP), 0u);
  std::optional<SimShell::ShownMenu> menu = sim.shell.lastShownMenu();
  ASSERT_TRUE(menu.has_value());
  // 0x28 is TPM_RIGHTALIGN (8) with TPM_BOTTOMALIGN (0x20): the menu's lower right corner sits at
  // the pointer, so it opens up and to the left.
  EXPECT_EQ(menu->flags, 0x28u);
  EXPECT_EQ(menu->at, (point{900, 530}));
  EXPECT_EQ(menu->owner, hidden.window);
  EXPECT_TRUE(menu->destroyed);
  std::vector<std::uintptr_t> ids;
  std::vector<std::u16string> labels;
  for (const auto& item : menu->items) {
    // For a popup entry the id field holds the submenu's handle, which is no fixed number. Leaving
    // the two submenus out gives 14 ids against 16 labels; the zeros are the separators.
    if (!(item.flags & MF_POPUP)) ids.push_back(item.id);
    labels.push_back(item.label);
  }
  EXPECT_EQ(ids,
            (std::vector<std::uintptr_t>{1001, 0, 1002, 1003, 1007, 1006, 1009, 1010, 1011, 0, 1004, 0, 1012, 1008}));
  EXPECT_EQ(labels,
            (std::vector<std::u16string>{
                u"Open Vistrel Controls... (Ctrl+Alt+F10)", u"", u"Fill the screen (Ctrl+` or Alt+` or F3)",
                u"Fill the screen's width (Ctrl+Shift+` or Shift+F3)", u"Put the window back (Esc)",
                u"Speak what is under the pointer (Ctrl+Shift+S)", u"Read the text under the pointer (Ctrl+Alt+F11)",
                u"Read the selected text (Ctrl+Alt+Shift+F11)", u"Stop reading (Ctrl+Alt+F2)", u"", u"Colour filter",
                u"Engine", u"Low-vision profile", u"", u"Check this PC", u"Quit Vistrel"}));
  EXPECT_EQ(sim.shell.liveMenus(), 0u) << "the submenus went with the menu";
  EXPECT_EQ(menu->items[1].flags, MF_SEPARATOR);
  // SetForegroundWindow on the owner comes before the menu is tracked.
  std::vector<SimCall> calls = sim.scene.calls();
  // Finds the first call of that name, while exactly() below also compares the arguments. Both
  // return places in the same list, so comparing two of them compares the order of the calls.
  auto at = [&](const std::string& name) {
    return std::find_if(calls.begin(), calls.end(), [&](const SimCall& c) { return c.name == name; });
  };
  auto exactly = [&](const SimCall& call) { return std::find(calls.begin(), calls.end(), call); };
  // Windows needs the owner in the foreground before tracking, or the menu stays open when the
  // user clicks elsewhere. The empty message posted afterwards (WM_NULL) makes the owner switch
  // tasks, so that the next menu does not vanish at once.
  EXPECT_LT(exactly(SimCall::of("SetForegroundWindow", hidden.window)), at("TrackPopupMenu"));
  EXPECT_LT(at("TrackPopupMenu"), exactly(SimCall::of("PostMessageW", hidden.window, 0, 0, 0)));
  EXPECT_LT(at("PostMessageW"), at("DestroyMenu"));
}

// The profile, the filter and the engine in force carry a check mark, and
// the submenus' items set what they name.
TEST_F(ShellTest, TheMenuChecksWhatIsInForce) {
  setConfig("smartHybrid");
  app.actions().runNamed("filter", "amberNight");
  send(kTrayCallbackMessage, 0, WM_RBUTTONUP);
  std::optional<SimShell::ShownMenu> menu = sim.shell.lastShownMenu();
  ASSERT_TRUE(menu.has_value());
  // Looks at one level of the menu and does not go into submenus, so each submenu is passed in by
  // itself.
  auto checked = [](const std::vector<SimShell::MenuItem>& items) {
    std::vector<std::u16string> labels;
    for (const auto& item : items) {
      if (item.flags & MF_CHECKED) labels.push_back(item.label);
    }
    return labels;
  };
  EXPECT_EQ(checked(menu->items), std::vector<std::u16string>{}) << "the studio profile: nothing checked";
  // Entries 10 and 11 are the colour filters and the engines, counting from 0 with the separators
  // included.
  const auto& filters = menu->items[10].submenu;
  ASSERT_EQ(filters.size(), 7u);
  EXPECT_EQ(filters[0].label, u"Next colour filter (Ctrl+Shift+I)");
  EXPECT_EQ(filters[0].id, 1005u);
  EXPECT_EQ(checked(filters), std::vector<std::u16string>{u"Amber night"});
  EXPECT_EQ(checked(menu->items[11].submenu), std::vector<std::u16string>{u"Resize when possible"});

  send(WM_COMMAND, 1111);
  waitFor([&] { return config().engine == Engine::kOpticalStage; });
  // Amber night is already in force from above; choosing it again must leave it on rather than
  // switch it off.
  send(WM_COMMAND, 1104);
  waitFor([&] { return config().filter == Filter::kAmberNight; });
  // The profile brings its own filter and engine, so yellow on black replaces the amber night that
  // was just chosen.
  send(WM_COMMAND, 1004);
  waitFor([&] { return lowVision(); });
  send(kTrayCallbackMessage, 0, WM_RBUTTONUP);
  menu = sim.shell.lastShownMenu();
  EXPECT_EQ(checked(menu->items), std::vector<std::u16string>{u"Low-vision profile"});
  EXPECT_EQ(checked(menu->items[10].submenu), std::vector<std::u16string>{u"Yellow on black"});
  EXPECT_EQ(checked(menu->items[11].submenu), std::vector<std::u16string>{u"Always magnify"});
}

// The tip says what is on stage, and changes as the stage does.
TEST_F(ShellTest, TheTipFollowsTheStage) {
  // Empty while there is no icon, so a wait on the text goes on waiting instead of reading a
  // missing record.
  auto tip = [&] {
    std::optional<notifyIconData> icon = sim.shell.trayIcon();
    return icon ? std::u16string(icon->SzTip) : std::u16string();
  };
  ui.tray().add(hidden.window, hidden.icon);
  ui.tray().setTip("Nothing on stage.");
  // The text is given without the program's name; the tray puts "Vistrel: " in front of it.
  waitFor([&] { return tip() == u"Vistrel: Nothing on stage."; });
  app.stage().toggle("fitScreen");
  ui.statusChanged();
  pump();
  waitFor([&] { return tip() == u"Vistrel: Magnified to fill the screen."; });
  // The count is compared because the text alone cannot tell one sending of the same tip from two.
  int changes = sim.shell.tipChanges();
  ui.statusChanged();
  pump();
  // Without this wait a late second sending could arrive after the count was compared, and the
  // test would pass wrongly.
  app.waitIdleForTesting();
  EXPECT_EQ(sim.shell.tipChanges(), changes) << "the same tip is not sent again";
  app.stage().restore();
  ui.statusChanged();
  pump();
  waitFor([&] { return tip() == u"Vistrel: Nothing on stage."; });
}

TEST_F(ShellTest, OtherTrayMouseMessagesDoNothing) {
  sim.scene.clearCalls();
  // The tray acts on the release of a button, so the press and the double-click message must not
  // start anything themselves.
  for (std::uintptr_t mouse : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}) {
    EXPECT_EQ(send(kTrayCallbackMessage, 0, mouse), 0u);
  }
  EXPECT_TRUE(sim.scene.calls().empty());
}

TEST_F(ShellTest, LeftClickOpensThePageOnlyWithAServer) {
  // Puts a recorder in the place of rundll32, so the test can read the command line and no browser
  // opens.
  std::string log = installRecorder("rundll32");
  send(kTrayCallbackMessage, 0, WM_LBUTTONUP);
  EXPECT_TRUE(sim.scene.callsNamed("CreateProcessW").empty());
  ASSERT_TRUE(ui.startServer());
  // Read from the running server, as the address that is opened has to carry this very port.
  std::string port = std::to_string(ui.controlPort());
  send(kTrayCallbackMessage, 0, WM_LBUTTONUP);
  // The menu's first entry opens the page as the left click does, which makes the second of the
  // two launches.
  send(WM_COMMAND, 1001);
  // The local variable hides the fixture's method of the same name, hence the this->.
  std::vector<std::string> launches = this->launches();
  ASSERT_EQ(launches.size(), 2u);
  EXPECT_EQ(launches[0], home + "/bin/rundll32 url.dll,FileProtocolHandler http://127.0.0.1:" + port);
}

TEST_F(ShellTest, TheServersPortIsKeptForTheNextStart) {
  ASSERT_TRUE(ui.startServer());
  int port = ui.controlPort();
  EXPECT_EQ(app.settings().view().controlPort, port);
  std::string file;
  // The file is read as well as the settings in memory: a later run of the program has nothing but
  // the file to learn the port from.
  ASSERT_TRUE(sim.system.readFile(app.settings().pathBesideConfig("view.json"), &file));
  EXPECT_NE(file.find("\"controlPort\":" + std::to_string(port)), std::string::npos) << file;
  // Stopping first frees the port, so the second start can bind the same one.
  ui.stopServer();
  ASSERT_TRUE(ui.startServer());
  EXPECT_EQ(ui.controlPort(), port);
}

TEST_F(ShellTest, MenuCommandsUseTheLowWordOnly) {
  sim.scene.clearCalls();
  // 1000 and 1013 lie just outside the main menu's 1001 to 1012. They are swallowed: the result is
  // 0 and nothing is called.
  EXPECT_EQ(send(WM_COMMAND, 1000), 0u);
  EXPECT_EQ(send(WM_COMMAND, 1013), 0u);
  EXPECT_TRUE(sim.scene.calls().empty()) << "never passed to DefWindowProcW";
  // WM_COMMAND may carry a notification code in its high word. Here that is 3, and the low word,
  // 1002, must still fill the screen.
  send(WM_COMMAND, 0x30000 | 1002);
  EXPECT_TRUE(magActive());
  send(WM_COMMAND, 1007);
  EXPECT_FALSE(magActive());
  send(WM_COMMAND, 1003);
  EXPECT_EQ(fitMode(), "fitHorizontalWidth");
  send(WM_COMMAND, 1005);
  EXPECT_EQ(lastMessage(), "Filter: smart invert");
}

TEST_F(ShellTest, ProfileEntryTogglesBetweenTheProfiles) {
  send(WM_COMMAND, 1004);
  EXPECT_TRUE(lowVision());
  send(WM_COMMAND, 1004);
  EXPECT_FALSE(lowVision());
  EXPECT_EQ(lastMessage(), "Studio profile on");
}

TEST_F(ShellTest, QuitRestoresThenEndsTheLoop) {
  // In this configuration the stage moves and resizes the window itself, so its rectangle shows
  // whether it was put back.
  setConfig("smartHybrid");
  app.stage().toggle("fitScreen");
  send(WM_COMMAND, 1008);
  EXPECT_EQ(sim.scene.windowRect(window), kWindowRect);
  // As the last call of all, the quit message comes after the calls that put the window back.
  EXPECT_EQ(sim.scene.calls().back(), SimCall::of("PostQuitMessage", 0));
}

// Closed from outside (taskkill without /f) or at the end of the session:
// the windows go back as Quit puts them back.
TEST_F(ShellTest, ClosingAndTheEndOfTheSessionPutTheWindowsBack) {
  setConfig("smartHybrid");
  app.stage().toggle("fitScreen");
  ASSERT_NE(sim.scene.windowRect(window), kWindowRect);
  EXPECT_EQ(send(WM_CLOSE, 0), 0u);
  EXPECT_EQ(sim.scene.windowRect(window), kWindowRect);
  EXPECT_EQ(sim.scene.calls().back(), SimCall::of("PostQuitMessage", 0));

  // The procedure is called directly and no loop is running, so the test can go on after the quit
  // message and stage the window again.
  app.stage().toggle("fitScreen");
  ASSERT_NE(sim.scene.windowRect(window), kWindowRect);
  EXPECT_EQ(send(WM_QUERYENDSESSION, 0), 1u) << "the session may end";
  EXPECT_NE(sim.scene.windowRect(window), kWindowRect) << "not yet: it may still be cancelled";
  // WM_ENDSESSION with wParam 0 means the session goes on after all, so the stage must stay as it
  // is.
  send(WM_ENDSESSION, 0);
  EXPECT_NE(sim.scene.windowRect(window), kWindowRect) << "cancelled";
  sim.scene.clearCalls();
  send(WM_ENDSESSION, 1);
  EXPECT_EQ(sim.scene.windowRect(window), kWindowRect) << "put back before the procedure returns";
  ASSERT_FALSE(sim.scene.callsNamed("SetWindowPos").empty());
  // SetWindowPos takes a position and a size, so this is 100, 100 to 700, 400. SWP_ASYNCWINDOWPOS
  // keeps the call from waiting for a thread that may no longer answer.
  EXPECT_EQ(sim.scene.callsNamed("SetWindowPos").back(),
            SimCall::of("SetWindowPos", window, 0, 100, 100, 600, 300,
                        SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_ASYNCWINDOWPOS))
      << "posted to the window's thread: it is ending too";
}

// The Restart Manager closes this program alone (an installer replacing
// it): the program quits, putting the windows back.
TEST_F(ShellTest, TheRestartManagerClosesTheProgram) {
  setConfig("smartHybrid");
  app.stage().toggle("fitScreen");
  // The flag in lParam sets this apart from a logoff: Windows is not ending the session, so the
  // program has to leave its loop by itself.
  send(WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP);
  send(WM_ENDSESSION, 1, ENDSESSION_CLOSEAPP);
  EXPECT_EQ(sim.scene.windowRect(window), kWindowRect);
  EXPECT_EQ(sim.scene.calls().back(), SimCall::of("PostQuitMessage", 0)) << "the loop ends";
}

TEST_F(ShellTest, EscAndThePanningKeysAreHeldOnlyDuringAnOpticalStage) {
  noGlide();
  // Hides the fixture's pump() with one that also waits for the App's threads and goes round
  // again, since a handled message can start work that queues another.
  auto pump = [&] {
    msg message;
    do {
      while (sim.shell.pendingMessages() > 0 && sim.shell.GetMessageW(&message, kNoWindow, 0, 0) > 0)
        sim.shell.DispatchMessageW(message);
      app.waitIdleForTesting();
    } while (sim.shell.pendingMessages() > 0);
  };
  app.stage().toggle("fitScreen");
  EXPECT_EQ(sim.shell.hotkeys().count(kEscHotkeyId), 0u) << "registered on the window's thread, not here";
  pump();
  ASSERT_EQ(sim.shell.hotkeys().count(kEscHotkeyId), 1u);
  EXPECT_EQ(sim.shell.hotkeys()[kEscHotkeyId].key, VK_ESCAPE);
  EXPECT_EQ(sim.shell.hotkeys()[kEscHotkeyId].modifiers, MOD_NOREPEAT);
  // The panning keys repeat while held: no MOD_NOREPEAT.
  for (auto [id, key] : {std::pair{12, VK_LEFT}, {13, VK_RIGHT}, {14, VK_UP}, {15, VK_DOWN}}) {
    ASSERT_EQ(sim.shell.hotkeys().count(id), 1u) << id;
    EXPECT_EQ(sim.shell.hotkeys()[id].key, key);
    EXPECT_EQ(sim.shell.hotkeys()[id].modifiers, MOD_CONTROL | MOD_ALT);
  }
  // 600 x 300 at 1.6 on 960 x 540 shows 600 x 337.5 desktop pixels from
  // 100, 100: an eighth is 75 across and 42 down, and the view stays on the
  // monitor.
  SimMagnifier::View fitted = sim.magnifier.magnifier();
  auto lastView = [&] {
    app.view().waitIdleForTesting();
    return sim.scene.callsNamed("MagSetFullscreenTransform").back();
  };
  ASSERT_TRUE(sim.shell.pressHotkey(MOD_CONTROL | MOD_ALT, VK_RIGHT));
  pump();
  EXPECT_EQ(lastView(), SimCall::of("MagSetFullscreenTransform", 1.6f, fitted.x + 75, fitted.y));
  // Eight steps of 42 make 336, more than the 203 the view can move down from the monitor's top,
  // so the edge is reached from any starting point.
  for (int i = 0; i < 8; ++i) {
    ASSERT_TRUE(sim.shell.pressHotkey(MOD_CONTROL | MOD_ALT, VK_DOWN));
    pump();
  }
  EXPECT_EQ(lastView(), SimCall::of("MagSetFullscreenTransform", 1.6f, fitted.x + 75, 203))
      << "no further than the monitor's edge: 540 - 337.5";
  // A refresh works out the view again, and must not undo the panning while the pointer rests.
  app.view().refresh();
  app.view().waitIdleForTesting();
  EXPECT_EQ(sim.magnifier.magnifier().x, fitted.x + 75) << "the view stays where it was put";
  sim.scene.mouseInput(WM_MOUSEMOVE, {420, 260});
  waitFor([&] { return sim.magnifier.magnifier().x == fitted.x; });  // until the pointer moves

  // The press succeeds just while someone holds that key, so it also confirms that Esc is still
  // registered at this point.
  ASSERT_TRUE(sim.shell.pressHotkey(0, VK_ESCAPE));
  pump();
  EXPECT_FALSE(magActive());
  EXPECT_EQ(sim.shell.hotkeys().count(kEscHotkeyId), 0u);
  EXPECT_FALSE(sim.shell.pressHotkey(0, VK_ESCAPE)) << "Esc belongs to other programs again";
  EXPECT_FALSE(sim.shell.pressHotkey(MOD_CONTROL | MOD_ALT, VK_LEFT)) << "and so do Ctrl+Alt+arrows";

  setConfig("smartHybrid");
  app.stage().toggle("fitScreen");  // a native stage does not take Esc
  pump();
  EXPECT_EQ(sim.shell.hotkeys().count(kEscHotkeyId), 0u);
}

// WM_DISPLAYCHANGE and WM_SETTINGCHANGE reach every top-level window, the
// hidden one included; WM_WTSSESSION_CHANGE comes once asked for.
TEST_F(ShellTest, DisplayAndSessionChangesRefitAndRecolourTheStage) {
  noGlide();
  EXPECT_EQ(sim.scene.callsNamed("WTSRegisterSessionNotification"),
            std::vector<SimCall>{SimCall::of("WTSRegisterSessionNotification", hidden.window, 0)});
  setConfig("opticalStage", "grayscale");
  app.stage().toggle("fitScreen");
  ASSERT_TRUE(magActive());
  auto lastView = [&] {
    app.view().waitIdleForTesting();
    return sim.scene.callsNamed("MagSetFullscreenTransform").back();
  };
  auto effects = [&] {
    app.view().waitIdleForTesting();
    return sim.scene.callsNamed("MagSetFullscreenColorEffect").size();
  };
  // The factor is the smaller of 960 / 600 = 1.6 and 540 / 300 = 1.8. The view is then 337.5 high
  // and centred on the window's middle at 250: 250 - 168.75 = 81.25, rounded to 81.
  EXPECT_EQ(lastView(), SimCall::of("MagSetFullscreenTransform", 1.6f, 100, 81));
  monitorHandle monitor = sim.desktop.MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);

  sim.scene.changeMonitor(monitor, rect{0, 0, 1920, 1080}, rect{0, 0, 1920, 1040});  // a higher resolution
  // Counted before the message, as starting the stage has pushed the filter already.
  std::size_t pushed = effects();
  // lParam packs the height in the high word and the width in the low one. 1920 / 600 gives 3.2,
  // and 1080 / 3.2 is again 337.5, so the view's corner stays at 100, 81.
  send(WM_DISPLAYCHANGE, 32, 1080u << 16 | 1920u);
  EXPECT_EQ(lastView(), SimCall::of("MagSetFullscreenTransform", 3.2f, 100, 81)) << "fitted to the new monitor";
  EXPECT_EQ(effects(), pushed + 1) << "and the filter pushed again";
  EXPECT_EQ(sim.magnifier.magnifier().effect, colorMatrixFor("grayscale"));

  sim.scene.changeMonitor(monitor, kMonitor, kWork);
  // The monitor is already back at its old size, so a needless refit would show up as 1.6. The
  // stale 3.2 proves that this setting was ignored.
  send(WM_SETTINGCHANGE, 0x2A);  // another setting: nothing to re-read
  EXPECT_EQ(lastView(), SimCall::of("MagSetFullscreenTransform", 3.2f, 100, 81));
  send(WM_SETTINGCHANGE, SPI_SETWORKAREA);
  EXPECT_EQ(lastView(), SimCall::of("MagSetFullscreenTransform", 1.6f, 100, 81));
  sim.scene.changeMonitor(monitor, rect{0, 0, 1920, 1080}, rect{0, 0, 1920, 1040});
  // Both words hold the new DPI; 144 is 150% of the usual 96.
  send(WM_DPICHANGED, 144u << 16 | 144u);
  EXPECT_EQ(lastView(), SimCall::of("MagSetFullscreenTransform", 3.2f, 100, 81));
  // Compared with the count before the resolution change: its one push is still the last, so
  // neither the work area nor the DPI message added any.
  EXPECT_EQ(effects(), pushed + 1) << "neither recolours";

  // 0x7 is WTS_SESSION_LOCK.
  send(WM_WTSSESSION_CHANGE, 0x7);  // locked: nothing yet
  EXPECT_EQ(effects(), pushed + 1);
  send(WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK);
  EXPECT_EQ(effects(), pushed + 2) << "unlocked: the filter pushed again";
  EXPECT_EQ(sim.magnifier.magnifier().effect, colorMatrixFor("grayscale"));
  app.stage().restore();
}

TEST_F(ShellTest, AStageWhoseMonitorIsUnpluggedEndsAsARestore) {
  monitorHandle second = sim.scene.addMonitor(rect{960, 0, 1920, 540}, rect{960, 0, 1920, 520});
  // The window now spans 1060 to 1660 and so lies wholly on the second monitor, which starts at
  // 960. Once that monitor is gone, no part of the window is on any.
  sim.desktop.SetWindowPos(window, kNoWindow, 1060, 100, 600, 300, 0);
  sim.scene.setCursor({1300, 250});
  setConfig("opticalStage");
  app.stage().toggle("fitScreen");
  ASSERT_TRUE(magActive());
  sim.scene.removeMonitor(second);  // the window is left where no monitor is
  send(WM_DISPLAYCHANGE, 32, 540u << 16 | 960u);
  // The stage is not ended by the message itself but after the view has looked for the monitor, so
  // the test waits for the outcome.
  waitFor([&] { return !magActive(); });  // the view found the window on no monitor
  app.waitIdleForTesting();
  app.view().waitIdleForTesting();
  EXPECT_EQ(lastMessage(), "Restored");
  // Factor 1 at 0, 0 is the unmagnified desktop: the screen must not stay enlarged when its window
  // is out of reach.
  EXPECT_EQ(sim.scene.callsNamed("MagSetFullscreenTransform").back(),
            SimCall::of("MagSetFullscreenTransform", 1.0f, 0, 0));
}

// Early in a session the lock notifications can be refused: they are asked
// for again until they are accepted, and released with the window.
class SessionRetryTest : public StageTest {};

TEST_F(SessionRetryTest, ARefusedSessionNotificationIsTriedAgain) {
  // Set before the Ui makes its window, which asks for the notifications. UiTest would have made
  // the window in its constructor, too early for this, hence the plain StageTest.
  sim.shell.refuseSessionNotification(2);
  {
    Ui ui(app);
    ui.setSessionRetryIntervalForTesting(std::chrono::milliseconds(1));
    ui.createWindow();
    auto registrations = [&] { return sim.scene.callsNamed("WTSRegisterSessionNotification").size(); };
    // Messages are handled inside the wait, as this thread is the window thread and no loop runs
    // beside it.
    waitFor([&] {
      msg message;
      while (sim.shell.pendingMessages() > 0 && sim.shell.GetMessageW(&message, kNoWindow, 0, 0) > 0)
        sim.shell.DispatchMessageW(message);
      // Two refusals and the one that is accepted make three.
      return registrations() >= 3;
    });
    // Ends the App's threads while the Ui still stands, in the order UiTest's destructor keeps.
    app.shutdown();
  }
  EXPECT_EQ(sim.scene.callsNamed("WTSRegisterSessionNotification").size(), 3u) << "none once accepted";
  // One release for three requests: the two refused ones left nothing to give back.
  EXPECT_EQ(sim.scene.callsNamed("WTSUnRegisterSessionNotification").size(), 1u);
  std::string log;
  ASSERT_TRUE(sim.system.readFile(app.log().path(), &log));
  EXPECT_NE(log.find("the session's lock notifications were accepted at try 3"), std::string::npos) << log;
}

}  // namespace
}  // namespace vistrel
