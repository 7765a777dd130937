// The window system's side that faces people: the program's window class
// and hidden window, its message queue, hotkeys, the notification-area icon
// and pop-up menus, and the named mutex that keeps one instance a session.
//
// A window and its queue belong to the thread that created the window:
// GetMessageW, DispatchMessageW, PeekMessageW, RegisterHotKey and
// UnregisterHotKey are called on that thread only. PostMessageW and
// FindWindowW may be called from any thread and never wait for the window's
// thread. Results follow the Windows procedures: true on success, 0 for an
// absent handle.
#pragma once

#include <cstdint>
#include <string>

#include "src/base/win_types.h"

namespace vistrel {

class Shell {
 public:
  virtual ~Shell() = default;

  // True iff user32.dll can be loaded.
  virtual bool user32Loaded() = 0;

  virtual std::uint16_t RegisterClassExW(const wndClassEx& windowClass) = 0;
  virtual windowHandle CreateWindowExW(std::uint32_t exStyle, const char16_t* className, const char16_t* title,
                                       std::uint32_t style, std::int32_t x, std::int32_t y, std::int32_t width,
                                       std::int32_t height, windowHandle parent) = 0;
  // On the thread that created the window.
  virtual bool DestroyWindow(windowHandle window) = 0;
  // The program's own icon resource at the small icon size (LoadImageW
  // with SM_CXSMICON by SM_CYSMICON from GetModuleHandleW(nullptr)), which
  // the notification area shows: LoadIconW would give the large size,
  // scaled down blurred. In a build without it, the system's application
  // icon (IDI_APPLICATION) at that size.
  virtual iconHandle loadProgramIcon(std::uintptr_t resourceId) = 0;
  // The key's name on the keyboard layout in use (MapVirtualKeyW to its scan
  // code, then GetKeyNameTextW), as its keycaps show it: the key that
  // types ` on a US keyboard is "Ö" on a German one. Empty where there is
  // none.
  virtual std::string keyName(std::uint32_t virtualKey) = 0;
  virtual windowHandle FindWindowW(const char16_t* className) = 0;
  // The session-wide identifier of a named message, 0 on failure.
  virtual std::uint32_t RegisterWindowMessageW(const char16_t* name) = 0;
  // Lets a message from a program of lower integrity through to the window.
  virtual bool ChangeWindowMessageFilterEx(windowHandle window, std::uint32_t message, std::uint32_t action) = 0;
  // Session changes (a lock, an unlock) as WM_WTSSESSION_CHANGE to the
  // window; each registration is undone before the window is destroyed.
  virtual bool WTSRegisterSessionNotification(windowHandle window, std::uint32_t flags) = 0;
  virtual bool WTSUnRegisterSessionNotification(windowHandle window) = 0;
  virtual bool RegisterHotKey(windowHandle window, std::int32_t id, std::uint32_t modifiers, std::uint32_t key) = 0;
  virtual bool UnregisterHotKey(windowHandle window, std::int32_t id) = 0;

  // Returns 0 on WM_QUIT, -1 on error, otherwise positive.
  virtual std::int32_t GetMessageW(msg* message, windowHandle window, std::uint32_t filterMin,
                                   std::uint32_t filterMax) = 0;
  virtual bool TranslateMessage(const msg& message) = 0;
  virtual std::uintptr_t DispatchMessageW(const msg& message) = 0;
  virtual std::uintptr_t DefWindowProcW(windowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                        std::uintptr_t lParam) = 0;
  virtual void PostQuitMessage(std::int32_t exitCode) = 0;
  // Queues a message for the window's thread and returns at once; any thread.
  virtual bool PostMessageW(windowHandle window, std::uint32_t message, std::uintptr_t wParam,
                            std::uintptr_t lParam) = 0;
  // Takes one message of the calling thread's, running hook procedures due
  // on it; false when there is none.
  virtual bool PeekMessageW(msg* message, windowHandle window, std::uint32_t filterMin, std::uint32_t filterMax,
                            std::uint32_t remove) = 0;

  // Menus and the notification area.
  virtual menuHandle CreatePopupMenu() = 0;
  virtual bool AppendMenuW(menuHandle menu, std::uint32_t flags, std::uintptr_t id, const char16_t* label) = 0;
  virtual bool TrackPopupMenu(menuHandle menu, std::uint32_t flags, std::int32_t x, std::int32_t y,
                              windowHandle owner) = 0;
  virtual bool DestroyMenu(menuHandle menu) = 0;
  virtual bool Shell_NotifyIconW(std::uint32_t message, const notifyIconData& data) = 0;

  // A named mutex, created or opened; *alreadyExisted tells which. The
  // handle is kept for the life of the process. 0 on failure. The name
  // lives in a namespace of this user's session that only this user's
  // processes of medium integrity or above can reach, so no other user and
  // no sandboxed process can take it first; where that namespace cannot be
  // made, in the session's own ("Local\").
  virtual waitHandle CreateMutexW(const char16_t* name, bool* alreadyExisted) = 0;
};

}  // namespace vistrel
