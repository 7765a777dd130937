// The simulated Shell: window classes, the one message queue, hotkeys, the
// tray icon, pop-up menus and named mutexes.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "src/os/shell.h"
#include "src/os/sim/sim_scene.h"

namespace vistrel {

class SimShell final : public Shell {
 public:
  explicit SimShell(SimScene& scene) : s_(scene) {}

  // Makes RegisterHotKey fail for this combination, as if another program held it.
  void takeHotkey(std::uint32_t modifiers, std::uint32_t key);
  // The next TrackPopupMenu posts WM_COMMAND with this identifier to its
  // owner (0: the menu is dismissed).
  void chooseOnNextMenu(std::uintptr_t id);
  // A key's name on the keyboard layout in use (none unless set: the
  // readable form serves).
  void setKeyName(std::uint32_t virtualKey, std::string name) EXCLUDES(s_.mutex);
  // The program's own icon resource is (not) there, as in a build without
  // resources.
  void setProgramIconAvailable(bool available);
  // Marks a named mutex as held by another process, as a running first
  // instance does.
  void holdMutexElsewhere(const std::u16string& name);
  // The next `count` WTSRegisterSessionNotification calls fail, as early
  // in a session before the terminal services answer.
  void refuseSessionNotification(int count) EXCLUDES(s_.mutex) {
    MutexLock lock(s_.mutex);
    sessionRefusals_ = count;
  }

  struct Hotkey {
    std::uint32_t modifiers;
    std::uint32_t key;
  };
  std::map<std::int32_t, Hotkey> hotkeys();
  // Posts WM_HOTKEY to the registering window if the combination is registered.
  bool pressHotkey(std::uint32_t modifiers, std::uint32_t key);
  std::optional<notifyIconData> trayIcon();
  struct MenuItem {
    std::uint32_t flags;
    std::uintptr_t id;
    std::u16string label;
    std::vector<MenuItem> submenu;  // MF_POPUP: its items as they were appended
  };
  struct ShownMenu {
    std::vector<MenuItem> items;
    std::uint32_t flags = 0;
    point at;
    windowHandle owner{};
    bool destroyed = false;
  };
  std::optional<ShownMenu> lastShownMenu();
  // How many NIM_MODIFY calls changed the icon.
  int tipChanges();
  // Menus not yet destroyed (a destroyed menu's submenus go with it).
  std::size_t liveMenus();
  std::size_t pendingMessages();

  bool user32Loaded() override;
  std::uint16_t RegisterClassExW(const wndClassEx& windowClass) override;
  windowHandle CreateWindowExW(std::uint32_t exStyle, const char16_t* className, const char16_t* title,
                               std::uint32_t style, std::int32_t x, std::int32_t y, std::int32_t width,
                               std::int32_t height, windowHandle parent) override;
  bool DestroyWindow(windowHandle window) override;
  iconHandle loadProgramIcon(std::uintptr_t resourceId) override;
  std::string keyName(std::uint32_t virtualKey) override;
  windowHandle FindWindowW(const char16_t* className) override;
  std::uint32_t RegisterWindowMessageW(const char16_t* name) override;
  bool ChangeWindowMessageFilterEx(windowHandle window, std::uint32_t message, std::uint32_t action) override;
  bool WTSRegisterSessionNotification(windowHandle window, std::uint32_t flags) override;
  bool WTSUnRegisterSessionNotification(windowHandle window) override;
  bool RegisterHotKey(windowHandle window, std::int32_t id, std::uint32_t modifiers, std::uint32_t key) override;
  bool UnregisterHotKey(windowHandle window, std::int32_t id) override;
  std::int32_t GetMessageW(msg* message, windowHandle window, std::uint32_t filterMin,
                           std::uint32_t filterMax) override;
  bool TranslateMessage(const msg& message) override;
  std::uintptr_t DispatchMessageW(const msg& message) override;
  std::uintptr_t DefWindowProcW(windowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                std::uintptr_t lParam) override;
  void PostQuitMessage(std::int32_t exitCode) override;
  bool PostMessageW(windowHandle window, std::uint32_t message, std::uintptr_t wParam, std::uintptr_t lParam) override;
  bool PeekMessageW(msg* message, windowHandle window, std::uint32_t filterMin, std::uint32_t filterMax,
                    std::uint32_t remove) override;
  menuHandle CreatePopupMenu() override;
  bool AppendMenuW(menuHandle menu, std::uint32_t flags, std::uintptr_t id, const char16_t* label) override;
  bool TrackPopupMenu(menuHandle menu, std::uint32_t flags, std::int32_t x, std::int32_t y,
                      windowHandle owner) override;
  bool DestroyMenu(menuHandle menu) override;
  bool Shell_NotifyIconW(std::uint32_t message, const notifyIconData& data) override;
  waitHandle CreateMutexW(const char16_t* name, bool* alreadyExisted) override;

 private:
  struct HotkeyRegistration {
    windowHandle window;
    Hotkey combo;
  };

  SimScene& s_;
  std::map<std::u16string, wndProcFn> classes_ GUARDED_BY(s_.mutex);
  std::map<std::int32_t, HotkeyRegistration> hotkeys_ GUARDED_BY(s_.mutex);
  std::vector<Hotkey> takenHotkeys_ GUARDED_BY(s_.mutex);
  std::optional<notifyIconData> trayIcon_ GUARDED_BY(s_.mutex);
  std::map<menuHandle, std::vector<MenuItem>> menus_ GUARDED_BY(s_.mutex);
  std::map<menuHandle, std::vector<menuHandle>> submenus_ GUARDED_BY(s_.mutex);
  int tipChanges_ GUARDED_BY(s_.mutex) = 0;
  std::optional<ShownMenu> lastShownMenu_ GUARDED_BY(s_.mutex);
  std::uintptr_t nextMenuChoice_ GUARDED_BY(s_.mutex) = 0;
  std::set<std::u16string> namedMutexes_ GUARDED_BY(s_.mutex);
  std::map<std::u16string, std::uint32_t> registeredMessages_ GUARDED_BY(s_.mutex);
  bool programIcon_ GUARDED_BY(s_.mutex) = true;
  int sessionRefusals_ GUARDED_BY(s_.mutex) = 0;
  std::map<std::uint32_t, std::string> keyNames_ GUARDED_BY(s_.mutex);
};

}  // namespace vistrel
