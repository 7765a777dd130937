// The simulated desktop stands in for Windows in every other test, so its
// own answers are checked here.
#include "src/platform/sim/sim_desktop.h"

#include <gtest/gtest.h>

#include <thread>

#include "src/platform/win_constants.h"

namespace vistrel {
namespace {

// Covers hit testing, the nearest-monitor choice and window moves on two monitors, the second one
// left of the origin, so negative coordinates are exercised as well.
TEST(SimDesktop, WindowsAndMonitorsAnswerLikeWindows) {
  SimDesktop sim;
  monitorHandle primary = sim.addMonitor({0, 0, 1920, 1080}, {0, 0, 1920, 1040});
  monitorHandle left = sim.addMonitor({-1280, 0, 0, 1024}, {-1280, 0, 0, 1024});
  windowHandle back = sim.addWindow({0, 0, 800, 600}, WS_THICKFRAME);
  windowHandle front = sim.addWindow({400, 300, 900, 700}, 0);
  windowHandle child = sim.addWindow({450, 350, 500, 400}, 0, front);

  // (100, 100) lies only in the back window. (460, 360) lies inside both the front window and its
  // child, and the child must win.
  EXPECT_EQ(sim.WindowFromPoint({100, 100}), back);
  EXPECT_EQ(sim.WindowFromPoint({460, 360}), child);
  EXPECT_EQ(sim.GetAncestor(child, GA_ROOT), front);
  EXPECT_EQ(sim.WindowFromPoint({5000, 5000}), 0u);
  EXPECT_EQ(sim.GetWindowLongW(back, GWL_STYLE), static_cast<std::int32_t>(WS_THICKFRAME));

  EXPECT_EQ(sim.MonitorFromWindow(back, MONITOR_DEFAULTTONEAREST), primary);
  // Ends at x = -2900, touching neither monitor: 1620 pixels from the left monitor's edge at
  // -1280, but 2900 from the primary's at 0.
  windowHandle offscreen = sim.addWindow({-3000, 10, -2900, 100}, 0);
  EXPECT_EQ(sim.MonitorFromWindow(offscreen, MONITOR_DEFAULTTONEAREST), left) << "the nearest monitor";
  monitorInfo info;
  EXPECT_FALSE(sim.GetMonitorInfoW(left, &info)) << "CbSize must be set";
  info.CbSize = sizeof info;
  ASSERT_TRUE(sim.GetMonitorInfoW(left, &info));
  EXPECT_EQ(info.RcMonitor, (rect{-1280, 0, 0, 1024}));

  // The call takes a position and a size while a rect holds edges, so 10 + 300 gives right 310 and
  // 20 + 200 gives bottom 220.
  EXPECT_TRUE(sim.SetWindowPos(back, 0, 10, 20, 300, 200, 0x44));
  EXPECT_EQ(sim.windowRect(back), (rect{10, 20, 310, 220}));
  sim.closeWindow(back);
  rect bounds;
  EXPECT_FALSE(sim.GetWindowRect(back, &bounds));
  // A refused move is still recorded, so the call log shows attempts and not only successes.
  EXPECT_FALSE(sim.SetWindowPos(back, 0, 0, 0, 1, 1, 0x44));
  EXPECT_EQ(sim.calls().back(), "SetWindowPos(" + std::to_string(back) + ", 0, 0, 0, 1, 1, 0x44)");
}

TEST(SimDesktop, HotkeysBelongToOneRegistrationEach) {
  SimDesktop sim;
  windowHandle window = sim.addWindow({0, 0, 0, 0}, 0);
  sim.takeHotkey(MOD_CONTROL, 'C');
  // The combination was taken without MOD_NOREPEAT and is still refused with it: that flag is not
  // part of what makes two hotkeys equal.
  EXPECT_FALSE(sim.RegisterHotKey(window, 1, MOD_CONTROL | MOD_NOREPEAT, 'C')) << "held by another program";
  EXPECT_TRUE(sim.RegisterHotKey(window, 2, MOD_NOREPEAT, VK_F3));
  EXPECT_FALSE(sim.RegisterHotKey(window, 3, 0, VK_F3)) << "the same combination twice";
  EXPECT_FALSE(sim.RegisterHotKey(window, 2, 0, VK_F3 + 1)) << "the same identifier twice";
  EXPECT_TRUE(sim.pressHotkey(0, VK_F3));
  EXPECT_FALSE(sim.pressHotkey(MOD_SHIFT, VK_F3));
  msg message;
  ASSERT_EQ(sim.GetMessageW(&message, 0, 0, 0), 1);
  EXPECT_EQ(message.Message, WM_HOTKEY);
  EXPECT_EQ(message.WParam, 2u);
  EXPECT_TRUE(sim.UnregisterHotKey(window, 2));
  EXPECT_FALSE(sim.UnregisterHotKey(window, 2));
}

TEST(SimDesktop, QuitComesAfterQueuedMessagesAndWakesTheLoop) {
  SimDesktop sim;
  windowHandle window = sim.addWindow({0, 0, 0, 0}, 0);
  EXPECT_TRUE(sim.PostMessageW(window, WM_APP, 1, 2));
  EXPECT_FALSE(sim.PostMessageW(window + 1000, WM_APP, 0, 0)) << "no such window";
  // The quit does not overtake the message already queued: the first read returns 1, the next one
  // 0.
  sim.PostQuitMessage(0);
  msg message;
  EXPECT_EQ(sim.GetMessageW(&message, 0, 0, 0), 1);
  EXPECT_EQ(sim.GetMessageW(&message, 0, 0, 0), 0);

  // The result is 0 whether the quit is posted before the loop blocks or while it waits, so the
  // check does not depend on timing.
  std::thread poster([&] { sim.PostQuitMessage(0); });
  EXPECT_EQ(sim.GetMessageW(&message, 0, 0, 0), 0) << "a blocked loop wakes for the quit";
  poster.join();
}

TEST(SimDesktop, MagnifierRefusesOtherThreads) {
  SimDesktop sim;
  EXPECT_FALSE(sim.MagSetFullscreenTransform(2.0f, 0, 0)) << "not initialised";
  ASSERT_TRUE(sim.MagInitialize());
  EXPECT_TRUE(sim.MagSetFullscreenTransform(2.0f, 3, 4));
  // The refused call leaves the factor at 2 and is counted. The earlier call before MagInitialize
  // is not counted as a wrong-thread call.
  std::thread([&] { EXPECT_FALSE(sim.MagSetFullscreenTransform(5.0f, 0, 0)); }).join();
  SimDesktop::MagnifierView view = sim.magnifier();
  EXPECT_EQ(view.factor, 2.0f);
  EXPECT_EQ(view.wrongThreadCalls, 1);
  sim.setMagnifierAvailable(false);
  EXPECT_FALSE(sim.MagInitialize());
}

}  // namespace
}  // namespace vistrel
