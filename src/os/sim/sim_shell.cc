// The simulated window classes, message queue, hotkeys, tray icon, menus
// and named mutexes.
#include "src/os/sim/sim_shell.h"

#include "src/base/win_constants.h"

namespace vistrel {

// Answers window, message, hotkey, menu, tray and mutex calls from in-memory tables, so a program
// can run its message loop with no real desktop. Windows, the message queue and the hook events
// live in the shared SimScene; classes, hotkeys, menus and the tray icon are kept here, under the
// scene's one mutex. PostMessageW, pressHotkey and TrackPopupMenu push onto the scene's queue and
// signal messageArrived; GetMessageW takes from its front, and DispatchMessageW calls the window's
// procedure. A class must be registered before CreateWindowExW can use it. Window and event
// procedures run with the mutex released, because they call back into these methods.
bool SimShell::user32Loaded() { return true; }

std::uint16_t SimShell::RegisterClassExW(const wndClassEx& windowClass) {
  MutexLock lock(s_.mutex);
  s_.logCall("RegisterClassExW", utf16ToAscii(windowClass.LpszClassName), windowClass.CbSize);
  if (!windowClass.LpszClassName) return 0;
  // Registering a name again replaces the procedure for windows made later; existing windows keep
  // the one copied into them when they were created.
  classes_[windowClass.LpszClassName] = windowClass.LpfnWndProc;
  // Counted after the insertion, so the first class gets 0xC001 and the second 0xC002.
  return static_cast<std::uint16_t>(0xC000 + classes_.size());
}

windowHandle SimShell::CreateWindowExW(std::uint32_t exStyle, const char16_t* className, const char16_t* title,
                                       std::uint32_t style, std::int32_t x, std::int32_t y, std::int32_t width,
                                       std::int32_t height, windowHandle parent) {
  MutexLock lock(s_.mutex);
  s_.log(SimCall::of("CreateWindowExW", exStyle, utf16ToAscii(className), utf16ToAscii(title), style, x, y, width,
                     height, parent));
  auto cls = classes_.find(className ? std::u16string(className) : std::u16string());
  // An unregistered class fails before a handle is taken, though the call is already in the log.
  if (cls == classes_.end()) return kNoWindow;
  windowHandle handle{++s_.nextHandle};
  // The scene keeps edges, not sizes: x 10, y 20, width 300, height 200 becomes 10, 20, 310, 220.
  // The values follow the order of Window's first four fields, so reordering those fields breaks
  // this line.
  SimScene::Window window{rect{x, y, x + width, y + height}, style, parent, cls->second};
  window.title = title ? std::u16string(title) : std::u16string();
  window.visible = (style & WS_VISIBLE) != 0;
  s_.windows[handle] = window;
  if (window.visible) {
    s_.zOrder.push_back(handle);  // a window shown at once comes on top
  } else {
    s_.zOrder.insert(s_.zOrder.begin(), handle);  // hidden windows sit at the bottom
  }
  return handle;
}

bool SimShell::DestroyWindow(windowHandle window) {
  MutexLock lock(s_.mutex);
  s_.logCall("DestroyWindow", window);
  // No WM_DESTROY is sent, and messages already queued for the window stay there; DispatchMessageW
  // finds no procedure for them and returns 0.
  if (!s_.windows.erase(window)) return false;
  std::erase(s_.zOrder, window);
  return true;
}

iconHandle SimShell::loadProgramIcon(std::uintptr_t resourceId) {
  MutexLock lock(s_.mutex);
  s_.logCall("loadProgramIcon", resourceId);
  return iconHandle{resourceId == 1 && programIcon_ ? 0x7E01u : 0x7F00u};  // else IDI_APPLICATION's
}

std::string SimShell::keyName(std::uint32_t virtualKey) {
  MutexLock lock(s_.mutex);
  auto it = keyNames_.find(virtualKey);
  return it == keyNames_.end() ? std::string() : it->second;
}

void SimShell::setKeyName(std::uint32_t virtualKey, std::string name) {
  MutexLock lock(s_.mutex);
  keyNames_[virtualKey] = std::move(name);
}

windowHandle SimShell::FindWindowW(const char16_t* className) {
  MutexLock lock(s_.mutex);
  s_.logCall("FindWindowW", utf16ToAscii(className));
  auto cls = classes_.find(className);
  if (cls == classes_.end()) return kNoWindow;
  for (const auto& [handle, window] : s_.windows) {
    // CreateWindowExW stores the class's procedure but not its name, so the match goes by
    // procedure, and only among windows without a parent. The first in handle order is returned,
    // whatever the z-order.
    if (window.proc == cls->second && !present(window.parent)) return handle;
  }
  return kNoWindow;
}

std::uint32_t SimShell::RegisterWindowMessageW(const char16_t* name) {
  MutexLock lock(s_.mutex);
  s_.logCall("RegisterWindowMessageW", utf16ToAscii(name));
  // Registered messages take values from 0xC000 up.
  auto [it, added] =
      registeredMessages_.try_emplace(name, 0xC000 + static_cast<std::uint32_t>(registeredMessages_.size()));
  // try_emplace leaves a known name's number alone, so registering a name twice gives the same
  // value. Names are not removed, so the size before each insertion is a fresh number: 0xC000,
  // then 0xC001.
  return it->second;
}

bool SimShell::WTSRegisterSessionNotification(windowHandle window, std::uint32_t flags) {
  MutexLock lock(s_.mutex);
  s_.logCall("WTSRegisterSessionNotification", window, flags);
  // Counts down what refuseSessionNotification set: with 2, the first two calls fail and the third
  // succeeds.
  if (sessionRefusals_ > 0) {
    --sessionRefusals_;
    return false;
  }
  return true;
}

bool SimShell::WTSUnRegisterSessionNotification(windowHandle window) {
  MutexLock lock(s_.mutex);
  s_.logCall("WTSUnRegisterSessionNotification", window);
  return true;
}

bool SimShell::ChangeWindowMessageFilterEx(windowHandle window, std::uint32_t message, std::uint32_t action) {
  MutexLock lock(s_.mutex);
  s_.logCall("ChangeWindowMessageFilterEx", window, message, action);
  return s_.windows.count(window) > 0;
}

bool SimShell::RegisterHotKey(windowHandle window, std::int32_t id, std::uint32_t modifiers, std::uint32_t key) {
  MutexLock lock(s_.mutex);
  s_.logCall("RegisterHotKey", window, id, modifiers, key);
  // MOD_NOREPEAT is not part of a combination's identity, so it is masked off before comparing;
  // takeHotkey has already stripped it from the entries here.
  for (const Hotkey& taken : takenHotkeys_) {
    if (taken.modifiers == (modifiers & ~MOD_NOREPEAT) && taken.key == key) return false;
  }
  for (const auto& [otherId, reg] : hotkeys_) {
    // Identifiers are shared by all windows here: a second window cannot register an id that
    // another one holds.
    if (otherId == id) return false;
    if ((reg.combo.modifiers & ~MOD_NOREPEAT) == (modifiers & ~MOD_NOREPEAT) && reg.combo.key == key) return false;
  }
  // The modifiers are stored as given, MOD_NOREPEAT included, so hotkeys() shows just what the
  // program asked for.
  hotkeys_[id] = HotkeyRegistration{window, Hotkey{modifiers, key}};
  return true;
}

bool SimShell::UnregisterHotKey(windowHandle window, std::int32_t id) {
  MutexLock lock(s_.mutex);
  s_.logCall("UnregisterHotKey", window, id);
  auto it = hotkeys_.find(id);
  // Only the window that registered the hotkey can release it; another window, or an unknown id,
  // gets false and changes nothing.
  if (it == hotkeys_.end() || it->second.window != window) return false;
  hotkeys_.erase(it);
  return true;
}

std::int32_t SimShell::GetMessageW(msg* message, windowHandle, std::uint32_t, std::uint32_t) {
  MutexLock lock(s_.mutex);
  // Blocks until there is a message or a quit. The window and the filter range are ignored, so one
  // caller takes the messages of every window.
  s_.messageArrived.wait(s_.mutex, [&]() REQUIRES(s_.mutex) { return !s_.queue.empty() || s_.quitPosted; });
  // The queue is tested before quitPosted, so messages still waiting when PostQuitMessage is
  // called are delivered before the loop ends.
  if (!s_.queue.empty()) {
    *message = s_.queue.front();
    s_.queue.pop_front();
    if (message->Message == WM_QUIT) return 0;
    return 1;
  }
  // Cleared so that a later message loop waits for messages again instead of ending at once.
  s_.quitPosted = false;
  *message = msg{kNoWindow, WM_QUIT, 0, 0, 0, s_.cursor};
  return 0;
}

bool SimShell::TranslateMessage(const msg&) { return false; }

std::uintptr_t SimShell::DispatchMessageW(const msg& message) {
  wndProcFn proc = nullptr;
  {
    // The procedure is copied out so that the lock ends before the call. It stays null for a
    // window destroyed since its message was queued, and the message is then dropped with 0.
    MutexLock lock(s_.mutex);
    auto it = s_.windows.find(message.Hwnd);
    if (it != s_.windows.end()) proc = it->second.proc;
  }
  // The window procedure calls back into the desktop: no lock held here.
  return proc ? proc(message.Hwnd, message.Message, message.WParam, message.LParam) : 0;
}

std::uintptr_t SimShell::DefWindowProcW(windowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                        std::uintptr_t lParam) {
  MutexLock lock(s_.mutex);
  s_.logCall("DefWindowProcW", window, message, wParam, lParam);
  return 0;
}

void SimShell::PostQuitMessage(std::int32_t exitCode) {
  MutexLock lock(s_.mutex);
  s_.logCall("PostQuitMessage", exitCode);
  // Like Windows, the quit is seen once the queue holds nothing else.
  s_.quitPosted = true;
  // Wakes a GetMessageW blocked on an empty queue, whose wait condition also tests quitPosted.
  s_.messageArrived.signalAll();
}

bool SimShell::PostMessageW(windowHandle window, std::uint32_t message, std::uintptr_t wParam, std::uintptr_t lParam) {
  MutexLock lock(s_.mutex);
  s_.logCall("PostMessageW", window, message, wParam, lParam);
  if (s_.windows.find(window) == s_.windows.end()) return false;
  s_.queue.push_back(msg{window, message, wParam, lParam, 0, s_.cursor});
  s_.messageArrived.signalAll();
  return true;
}

// The calling thread has no window of its own here: only the hook
// procedures due on it run, with no lock held, and no message comes back.
bool SimShell::PeekMessageW(msg*, windowHandle, std::uint32_t, std::uint32_t, std::uint32_t) {
  // Due events are moved here under the lock and run after it is released, so a procedure may call
  // the desktop or queue further events without a deadlock or a broken iterator.
  std::vector<SimScene::PendingEvent> due;
  {
    MutexLock lock(s_.mutex);
    std::thread::id self = std::this_thread::get_id();
    for (auto it = s_.pendingEvents.begin(); it != s_.pendingEvents.end();) {
      auto hook = s_.eventHooks.find(it->hook);
      if (hook == s_.eventHooks.end()) {
        // The hook was removed after the event was queued, so its procedure must not run;
        // whichever thread gets here first discards the event.
        it = s_.pendingEvents.erase(it);
      } else if (hook->second.thread == self) {
        // Events of hooks set by other threads stay queued until those threads call PeekMessageW
        // themselves.
        due.push_back(*it);
        it = s_.pendingEvents.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const SimScene::PendingEvent& event : due)
    event.proc(event.hook, event.event, event.window, event.idObject, 0, 1, 0);
  // Takes the scene's mutex itself, so it must stay outside the locked block above.
  s_.runInputHooksOfThisThread();
  return false;
}

menuHandle SimShell::CreatePopupMenu() {
  MutexLock lock(s_.mutex);
  s_.logCall("CreatePopupMenu");
  // The count is only a first guess, as destroyed menus leave gaps: with 0x20001 and 0x20002 live,
  // destroying the first makes the guess 0x20002, which is taken, so the loop moves on to 0x20003.
  std::uintptr_t value = 0x20000 + menus_.size() + 1;
  while (menus_.count(menuHandle{value})) ++value;
  menuHandle handle{value};
  menus_[handle] = {};
  return handle;
}

bool SimShell::AppendMenuW(menuHandle menu, std::uint32_t flags, std::uintptr_t id, const char16_t* label) {
  MutexLock lock(s_.mutex);
  s_.logCall("AppendMenuW", menu, flags, id, label ? utf16ToAscii(label) : std::string("null"));
  auto it = menus_.find(menu);
  if (it == menus_.end()) return false;
  MenuItem item{flags, id, label ? std::u16string(label) : std::u16string(), {}};
  if (flags & MF_POPUP) {
    // The identifier is the submenu's handle; from now on the submenu
    // belongs to this menu.
    auto submenu = menus_.find(menuHandle{id});
    // An identifier that is no live menu fails the call before anything is appended.
    if (submenu == menus_.end()) return false;
    // A copy of the submenu's items as they are now: fill a submenu before attaching it, since
    // items appended to it later do not reach this menu.
    item.submenu = submenu->second;
    submenus_[menu].push_back(submenu->first);
  }
  it->second.push_back(std::move(item));
  return true;
}

bool SimShell::TrackPopupMenu(menuHandle menu, std::uint32_t flags, std::int32_t x, std::int32_t y,
                              windowHandle owner) {
  MutexLock lock(s_.mutex);
  s_.logCall("TrackPopupMenu", menu, flags, x, y, owner);
  auto it = menus_.find(menu);
  if (it == menus_.end()) return false;
  // Copies the items, so a test can still read the menu after the program has destroyed it.
  lastShownMenu_ = ShownMenu{it->second, flags, point{x, y}, owner, false};
  std::uintptr_t choice = nextMenuChoice_;
  // A choice serves one menu only; the next one is dismissed unless chooseOnNextMenu is called
  // again.
  nextMenuChoice_ = 0;
  if (choice == 0) return false;
  // Without TPM_RETURNCMD the chosen item reaches the owner as WM_COMMAND.
  s_.queue.push_back(msg{owner, WM_COMMAND, choice, 0, 0, s_.cursor});
  s_.messageArrived.signalAll();
  return true;
}

bool SimShell::DestroyMenu(menuHandle menu) {
  MutexLock lock(s_.mutex);
  s_.logCall("DestroyMenu", menu);
  // False also for a submenu that already went with its parent.
  if (menus_.erase(menu) == 0) return false;
  // "DestroyMenu": "DestroyMenu is recursive, that is, it will destroy the
  // menu and all its submenus."
  std::vector<menuHandle> owned = submenus_[menu];
  submenus_.erase(menu);
  // Walks the tree with a list instead of recursion: each child taken off adds its own submenus,
  // so every depth is reached. The lookup creates an empty entry for a child without submenus,
  // which the erase below it removes.
  while (!owned.empty()) {
    menuHandle child = owned.back();
    owned.pop_back();
    menus_.erase(child);
    for (menuHandle grandchild : submenus_[child]) owned.push_back(grandchild);
    submenus_.erase(child);
  }
  if (lastShownMenu_) lastShownMenu_->destroyed = true;
  return true;
}

bool SimShell::Shell_NotifyIconW(std::uint32_t message, const notifyIconData& data) {
  MutexLock lock(s_.mutex);
  s_.logCall("Shell_NotifyIconW", message, data.CbSize, data.HWnd, data.UID, data.UFlags, data.UCallbackMessage);
  if (message == NIM_ADD) {
    // There is room for one icon: a second NIM_ADD fails until NIM_DELETE has removed the first.
    if (trayIcon_) return false;
    trayIcon_ = data;
    return true;
  }
  if (message == NIM_DELETE) {
    bool had = trayIcon_.has_value();
    trayIcon_.reset();
    return had;
  }
  if (message == NIM_MODIFY) {
    // "Shell_NotifyIconW": NIM_MODIFY changes the icon the record's hWnd and
    // uID name; the members uFlags names (NIF_TIP: szTip) take effect.
    if (!trayIcon_ || trayIcon_->HWnd != data.HWnd || trayIcon_->UID != data.UID) return false;
    if (data.UFlags & NIF_TIP) std::copy(std::begin(data.SzTip), std::end(data.SzTip), trayIcon_->SzTip);
    ++tipChanges_;
    return true;
  }
  return false;
}

std::size_t SimShell::liveMenus() {
  MutexLock lock(s_.mutex);
  return menus_.size();
}

int SimShell::tipChanges() {
  MutexLock lock(s_.mutex);
  return tipChanges_;
}

waitHandle SimShell::CreateMutexW(const char16_t* name, bool* alreadyExisted) {
  MutexLock lock(s_.mutex);
  s_.logCall("CreateMutexW", utf16ToAscii(name));
  *alreadyExisted = !namedMutexes_.insert(name).second;
  // Each call gives a new handle, even for a name that already exists; only alreadyExisted tells
  // the two cases apart.
  return waitHandle{s_.nextWaitHandle++};
}

void SimShell::holdMutexElsewhere(const std::u16string& name) {
  MutexLock lock(s_.mutex);
  // Shares the set CreateMutexW inserts into, so the program's next CreateMutexW of this name
  // reports that it already existed.
  namedMutexes_.insert(name);
}

void SimShell::setProgramIconAvailable(bool available) {
  MutexLock lock(s_.mutex);
  programIcon_ = available;
}

void SimShell::takeHotkey(std::uint32_t modifiers, std::uint32_t key) {
  MutexLock lock(s_.mutex);
  takenHotkeys_.push_back({modifiers & ~MOD_NOREPEAT, key});
}

std::map<std::int32_t, SimShell::Hotkey> SimShell::hotkeys() {
  MutexLock lock(s_.mutex);
  std::map<std::int32_t, Hotkey> out;
  for (const auto& [id, reg] : hotkeys_) out[id] = reg.combo;
  return out;
}

bool SimShell::pressHotkey(std::uint32_t modifiers, std::uint32_t key) {
  MutexLock lock(s_.mutex);
  for (const auto& [id, reg] : hotkeys_) {
    if ((reg.combo.modifiers & ~MOD_NOREPEAT) == (modifiers & ~MOD_NOREPEAT) && reg.combo.key == key) {
      // Only wParam is filled, with the registration's id; lParam, where Windows packs the
      // modifiers and the key, is 0.
      s_.queue.push_back(msg{reg.window, WM_HOTKEY, static_cast<std::uintptr_t>(id), 0, 0, s_.cursor});
      s_.messageArrived.signalAll();
      return true;
    }
  }
  return false;
}

std::optional<notifyIconData> SimShell::trayIcon() {
  MutexLock lock(s_.mutex);
  return trayIcon_;
}

std::optional<SimShell::ShownMenu> SimShell::lastShownMenu() {
  MutexLock lock(s_.mutex);
  return lastShownMenu_;
}

void SimShell::chooseOnNextMenu(std::uintptr_t id) {
  MutexLock lock(s_.mutex);
  // Must be set before TrackPopupMenu is called, because that call answers at once and does not
  // wait for a choice.
  nextMenuChoice_ = id;
}

std::size_t SimShell::pendingMessages() {
  MutexLock lock(s_.mutex);
  // A quit asked for with PostQuitMessage is a flag, not a queue entry, and is not counted.
  return s_.queue.size();
}

}  // namespace vistrel
