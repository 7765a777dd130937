// The simulated desktop stands in for Windows in every other test, so its
// own answers are checked here.
#include "src/os/sim/sim_os.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "src/base/win_constants.h"

namespace vistrel {
namespace {

TEST(SimOs, WindowsAndMonitorsAnswerLikeWindows) {
  SimOs sim;
  // Rectangles are left, top, right, bottom. The second one ends 40 pixels above the first, as it
  // does when a taskbar takes the bottom edge.
  monitorHandle primary = sim.scene.addMonitor({0, 0, 1920, 1080}, {0, 0, 1920, 1040});
  monitorHandle left = sim.scene.addMonitor({-1280, 0, 0, 1024}, {-1280, 0, 0, 1024});
  windowHandle back = sim.scene.addWindow({0, 0, 800, 600}, WS_THICKFRAME);
  windowHandle front = sim.scene.addWindow({400, 300, 900, 700}, 0);
  // The last argument ties child to front, so GetAncestor with GA_ROOT climbs from it to front,
  // while WindowFromPoint still answers child itself.
  windowHandle child = sim.scene.addWindow({450, 350, 500, 400}, 0, front);

  EXPECT_EQ(sim.desktop.WindowFromPoint({100, 100}), back);
  // This point lies inside back, front and child alike, so the answer also shows which one counts
  // as topmost.
  EXPECT_EQ(sim.desktop.WindowFromPoint({460, 360}), child);
  EXPECT_EQ(sim.desktop.GetAncestor(child, GA_ROOT), front);
  EXPECT_EQ(sim.desktop.WindowFromPoint({5000, 5000}), kNoWindow);
  // The style reads back with WS_VISIBLE added to what addWindow was given. Hiding the window must
  // clear that bit and leave WS_THICKFRAME.
  EXPECT_EQ(sim.desktop.GetWindowLongW(back, GWL_STYLE), static_cast<std::int32_t>(WS_THICKFRAME | WS_VISIBLE));
  sim.scene.setWindowVisible(back, false);
  EXPECT_EQ(sim.desktop.GetWindowLongW(back, GWL_STYLE), static_cast<std::int32_t>(WS_THICKFRAME));
  sim.scene.setWindowVisible(back, true);

  EXPECT_EQ(sim.desktop.MonitorFromWindow(back, MONITOR_DEFAULTTONEAREST), primary);
  // The window touches no monitor. Its right edge at -2900 is 1620 pixels from left, which starts
  // at -1280, and 2900 from primary, which starts at 0.
  windowHandle offscreen = sim.scene.addWindow({-3000, 10, -2900, 100}, 0);
  EXPECT_EQ(sim.desktop.MonitorFromWindow(offscreen, MONITOR_DEFAULTTONEAREST), left) << "the nearest monitor";
  monitorInfo info;
  EXPECT_FALSE(sim.desktop.GetMonitorInfoW(left, &info)) << "CbSize must be set";
  info.CbSize = sizeof info;
  ASSERT_TRUE(sim.desktop.GetMonitorInfoW(left, &info));
  EXPECT_EQ(info.RcMonitor, (rect{-1280, 0, 0, 1024}));

  EXPECT_TRUE(sim.desktop.SetWindowPos(back, kNoWindow, 10, 20, 300, 200, 0x44));
  // SetWindowPos takes a width and a height, but the scene answers with edges: 10 + 300 = 310 and
  // 20 + 200 = 220.
  EXPECT_EQ(sim.scene.windowRect(back), (rect{10, 20, 310, 220}));
  sim.scene.closeWindow(back);
  rect bounds;
  EXPECT_FALSE(sim.desktop.GetWindowRect(back, &bounds));
  EXPECT_FALSE(sim.desktop.SetWindowPos(back, kNoWindow, 0, 0, 1, 1, 0x44));
  // A refused move is recorded too, with its arguments in call order. kNoWindow appears as the 0
  // after the window.
  EXPECT_EQ(sim.scene.calls().back(), SimCall::of("SetWindowPos", back, 0, 0, 0, 1, 1, 0x44));
}

// A desktop kept in a file outlives the program: the next one starts with
// the windows where the last move left them.
TEST(SimOs, AKeptDesktopOutlivesTheProgram) {
  std::string path = ::testing::TempDir() + "kept-desktop.txt";
  // The path is the same in each run, and a file left by an earlier one would be taken for the
  // saved desktop.
  std::remove(path.c_str());
  // Declared outside the block because the handle is compared after the first simulation is gone.
  windowHandle moved;
  {
    SimOs sim;
    moved = sim.scene.addWindow({200, 150, 1000, 750}, WS_THICKFRAME);
    sim.scene.persistWindows(path, std::chrono::milliseconds(0));
    ASSERT_TRUE(sim.desktop.SetWindowPos(moved, kNoWindow, 0, 0, 1920, 1040, 0x44));
  }
  SimOs next;
  windowHandle again = next.scene.addWindow({200, 150, 1000, 750}, WS_THICKFRAME);
  windowHandle other = next.scene.addWindow({10, 10, 50, 50}, 0);
  // The first window of a new simulation must get the same handle as before. The test stops here
  // otherwise, since the checks below treat the two as one window.
  ASSERT_EQ(again, moved);
  // Loading moves windows that already exist: again was created at 200, 150 and must now read back
  // where the first simulation's SetWindowPos put it.
  next.scene.persistWindows(path, std::chrono::milliseconds(0));
  EXPECT_EQ(next.scene.windowRect(again), (rect{0, 0, 1920, 1040}));
  EXPECT_EQ(next.scene.windowRect(other), (rect{10, 10, 50, 50})) << "a window the file does not hold";
  std::remove(path.c_str());
}

TEST(SimOs, HotkeysBelongToOneRegistrationEach) {
  SimOs sim;
  windowHandle window = sim.scene.addWindow({0, 0, 0, 0}, 0);
  sim.shell.takeHotkey(MOD_CONTROL, 'C');
  // MOD_NOREPEAT is no part of the combination: Ctrl+C was taken without it and is still refused
  // with it. The F3 pair below shows the same the other way round.
  EXPECT_FALSE(sim.shell.RegisterHotKey(window, 1, MOD_CONTROL | MOD_NOREPEAT, 'C')) << "held by another program";
  EXPECT_TRUE(sim.shell.RegisterHotKey(window, 2, MOD_NOREPEAT, VK_F3));
  EXPECT_FALSE(sim.shell.RegisterHotKey(window, 3, 0, VK_F3)) << "the same combination twice";
  EXPECT_FALSE(sim.shell.RegisterHotKey(window, 2, 0, VK_F3 + 1)) << "the same identifier twice";
  EXPECT_TRUE(sim.shell.pressHotkey(0, VK_F3));
  // The modifiers must match as well as the key, so Shift+F3 does not trigger the plain F3
  // registration.
  EXPECT_FALSE(sim.shell.pressHotkey(MOD_SHIFT, VK_F3));
  msg message;
  ASSERT_EQ(sim.shell.GetMessageW(&message, kNoWindow, 0, 0), 1);
  EXPECT_EQ(message.Message, WM_HOTKEY);
  // WParam carries the identifier given to RegisterHotKey, which is how a message loop tells its
  // hotkeys apart.
  EXPECT_EQ(message.WParam, 2u);
  EXPECT_TRUE(sim.shell.UnregisterHotKey(window, 2));
  EXPECT_FALSE(sim.shell.UnregisterHotKey(window, 2));
}

TEST(SimOs, QuitComesAfterQueuedMessagesAndWakesTheLoop) {
  SimOs sim;
  windowHandle window = sim.scene.addWindow({0, 0, 0, 0}, 0);
  EXPECT_TRUE(sim.shell.PostMessageW(window, WM_APP, 1, 2));
  EXPECT_FALSE(sim.shell.PostMessageW(windowHandle{handleValue(window) + 1000}, WM_APP, 0, 0)) << "no such window";
  sim.shell.PostQuitMessage(0);
  msg message;
  // The WM_APP message comes out first with 1, and only then does the quit come out as 0.
  EXPECT_EQ(sim.shell.GetMessageW(&message, kNoWindow, 0, 0), 1);
  EXPECT_EQ(sim.shell.GetMessageW(&message, kNoWindow, 0, 0), 0);

  // The thread may post before or after GetMessageW begins to wait, and the result must be 0
  // either way. A lost wake-up would show as a hang here, not as a failed check.
  std::thread poster([&] { sim.shell.PostQuitMessage(0); });
  EXPECT_EQ(sim.shell.GetMessageW(&message, kNoWindow, 0, 0), 0) << "a blocked loop wakes for the quit";
  poster.join();
}

TEST(SimOs, MagnifierRefusesOtherThreads) {
  SimOs sim;
  EXPECT_FALSE(sim.magnifier.MagSetFullscreenTransform(2.0f, 0, 0)) << "not initialised";
  ASSERT_TRUE(sim.magnifier.MagInitialize());
  EXPECT_TRUE(sim.magnifier.MagSetFullscreenTransform(2.0f, 3, 4));
  // Joined at once, so the refused call has finished before the view is read.
  std::thread([&] { EXPECT_FALSE(sim.magnifier.MagSetFullscreenTransform(5.0f, 0, 0)); }).join();
  SimMagnifier::View view = sim.magnifier.magnifier();
  EXPECT_EQ(view.factor, 2.0f);
  // The refused 5.0 leaves the factor at 2.0 and is counted once. The earlier call, refused for
  // want of MagInitialize, came from this thread and is not in the count.
  EXPECT_EQ(view.wrongThreadCalls, 1);
  sim.magnifier.setMagnifierAvailable(false);
  EXPECT_FALSE(sim.magnifier.MagInitialize());
}

}  // namespace
}  // namespace vistrel
