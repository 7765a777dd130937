// Windows constants the program uses, by their Windows names and documented values.
#pragma once

#include <cstdint>

namespace vistrel {

// Messages.
inline constexpr std::uint32_t WM_NULL = 0x0000;
inline constexpr std::uint32_t WM_DESTROY = 0x0002;
// A request the window may refuse; WM_DESTROY comes when it is already going.
inline constexpr std::uint32_t WM_CLOSE = 0x0010;
inline constexpr std::uint32_t WM_QUERYENDSESSION = 0x0011;
// Follows WM_QUERYENDSESSION; wParam says whether the session really ends, as another program may
// have refused.
inline constexpr std::uint32_t WM_ENDSESSION = 0x0016;
// Belongs to the thread, not to a window: GetMessage returns 0 on it, so no window procedure sees
// it.
inline constexpr std::uint32_t WM_QUIT = 0x0012;
inline constexpr std::uint32_t WM_COMMAND = 0x0111;
inline constexpr std::uint32_t WM_HOTKEY = 0x0312;
inline constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr std::uint32_t WM_MOUSEWHEEL = 0x020A;
inline constexpr std::uint32_t WM_SETTINGCHANGE = 0x001A;
inline constexpr std::uint32_t WM_DISPLAYCHANGE = 0x007E;
// Reaches only windows registered for session notifications.
inline constexpr std::uint32_t WM_WTSSESSION_CHANGE = 0x02B1;
inline constexpr std::uint32_t WM_DPICHANGED = 0x02E0;
inline constexpr std::uint32_t WM_USER = 0x0400;
// Private messages of a program start here; those from WM_USER up to here belong to the window
// class, so a standard control may already use them.
inline constexpr std::uint32_t WM_APP = 0x8000;

// Display and session changes.
inline constexpr std::uintptr_t SPI_SETWORKAREA = 0x002F;
inline constexpr std::uint32_t SPI_GETCLIENTAREAANIMATION = 0x1042;
inline constexpr std::uint32_t NOTIFY_FOR_THIS_SESSION = 0;
inline constexpr std::uintptr_t WTS_SESSION_UNLOCK = 0x8;

// Window geometry and styles.
inline constexpr std::uint32_t SWP_NOZORDER = 0x0004;
inline constexpr std::uint32_t SWP_NOACTIVATE = 0x0010;
inline constexpr std::uint32_t SWP_NOOWNERZORDER = 0x0200;
// Posts the request when another thread owns the window, so the caller does not block on one that
// has stopped answering.
inline constexpr std::uint32_t SWP_ASYNCWINDOWPOS = 0x4000;
// A bit in lParam that can come with others, so test it with a mask, not for equality.
inline constexpr std::uint32_t ENDSESSION_CLOSEAPP = 0x00000001;
inline constexpr std::uint32_t SWP_SHOWWINDOW = 0x0040;
inline constexpr std::uint32_t SWP_NOSIZE = 0x0001;
inline constexpr std::uint32_t SWP_NOMOVE = 0x0002;
inline constexpr std::uint32_t GA_ROOT = 2;
// Gives null for a window on no monitor, where MONITOR_DEFAULTTONEAREST still gives one.
inline constexpr std::uint32_t MONITOR_DEFAULTTONULL = 0;
inline constexpr std::uint32_t MONITOR_DEFAULTTONEAREST = 2;
inline constexpr std::int32_t GWL_STYLE = -16;
inline constexpr std::uint32_t WS_THICKFRAME = 0x00040000;
inline constexpr std::uint32_t WS_MINIMIZE = 0x20000000;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000;
inline constexpr std::uint32_t WS_MAXIMIZE = 0x01000000;
inline constexpr std::uint32_t WS_MAXIMIZEBOX = 0x00010000;
// Zero, so masking a style with it tells nothing.
inline constexpr std::uint32_t WS_OVERLAPPED = 0;
// Several bits, WS_THICKFRAME and WS_MAXIMIZEBOX among them: a style has them all only if masking
// gives this whole value back.
inline constexpr std::uint32_t WS_OVERLAPPEDWINDOW = 0x00CF0000;  // caption, system menu, sizing frame, boxes
inline constexpr std::uint32_t WS_EX_TOPMOST = 0x00000008;
inline constexpr std::uint32_t WS_EX_NOACTIVATE = 0x08000000;

// Keys and hotkeys.
inline constexpr std::uint32_t MOD_ALT = 0x0001;
inline constexpr std::uint32_t MOD_CONTROL = 0x0002;
inline constexpr std::uint32_t MOD_SHIFT = 0x0004;
// Holding the keys down then gives one WM_HOTKEY instead of a stream of them.
inline constexpr std::uint32_t MOD_NOREPEAT = 0x4000;
inline constexpr std::int32_t VK_CONTROL = 0x11;
inline constexpr std::int32_t VK_MENU = 0x12;  // Alt
// Low-level keyboard hooks report the left and right keys apart; ordinary key messages carry
// VK_CONTROL for both.
inline constexpr std::int32_t VK_LCONTROL = 0xA2;
inline constexpr std::int32_t VK_RCONTROL = 0xA3;
inline constexpr std::uint32_t VK_ESCAPE = 0x1B;
inline constexpr std::uint32_t VK_F2 = 0x71;
inline constexpr std::uint32_t VK_F3 = 0x72;
inline constexpr std::uint32_t VK_F10 = 0x79;
inline constexpr std::uint32_t VK_F11 = 0x7A;
inline constexpr std::uint32_t VK_LEFT = 0x25;
inline constexpr std::uint32_t VK_UP = 0x26;
inline constexpr std::uint32_t VK_RIGHT = 0x27;
inline constexpr std::uint32_t VK_DOWN = 0x28;
// Which character this key types depends on the keyboard layout.
inline constexpr std::uint32_t VK_OEM_3 = 0xC0;
inline constexpr std::uint32_t VK_OEM_PLUS = 0xBB;
inline constexpr std::uint32_t VK_OEM_MINUS = 0xBD;

// Menus and the tray.
inline constexpr std::uint32_t MF_STRING = 0x0000;
inline constexpr std::uint32_t MF_SEPARATOR = 0x0800;
inline constexpr std::uint32_t MF_CHECKED = 0x0008;
// The item's id parameter then holds the submenu's handle.
inline constexpr std::uint32_t MF_POPUP = 0x0010;
inline constexpr std::uint32_t TPM_RIGHTALIGN = 0x0008;
inline constexpr std::uint32_t TPM_BOTTOMALIGN = 0x0020;
inline constexpr std::uint32_t NIM_ADD = 0;
inline constexpr std::uint32_t NIM_MODIFY = 1;
inline constexpr std::uint32_t NIM_DELETE = 2;
// The NIF_ flags tell the shell which fields of the icon data are filled in; a field without its
// flag is ignored.
inline constexpr std::uint32_t NIF_MESSAGE = 0x1;
inline constexpr std::uint32_t NIF_ICON = 0x2;
inline constexpr std::uint32_t NIF_TIP = 0x4;
// A resource number passed where a name pointer is expected, hence the pointer-sized type.
inline constexpr std::uintptr_t IDI_APPLICATION = 32512;
inline constexpr std::uint32_t MSGFLT_ALLOW = 1;

// Caret and focus.
// DwmGetWindowAttribute.
inline constexpr std::uint32_t DWMWA_EXTENDED_FRAME_BOUNDS = 9;
// A cloaked window still has WS_VISIBLE though nothing of it is on the screen.
inline constexpr std::uint32_t DWMWA_CLOAKED = 14;

// Low-level input hooks.
inline constexpr std::int32_t WH_MOUSE_LL = 14;
// A hook handles the event only with this code; a negative one must go straight to the next hook.
inline constexpr std::int32_t HC_ACTION = 0;
// One notch of the wheel. Finer devices send parts of it, so four messages of 30 add up to one
// notch.
inline constexpr std::int32_t WHEEL_DELTA = 120;

inline constexpr std::uint32_t EVENT_OBJECT_FOCUS = 0x8005;
inline constexpr std::uint32_t EVENT_OBJECT_LOCATIONCHANGE = 0x800B;
// Negative, so it must be compared with the event's object id as a signed number.
inline constexpr std::int32_t OBJID_CARET = -8;
inline constexpr std::int32_t OBJID_WINDOW = 0;
inline constexpr std::int32_t THREAD_PRIORITY_ABOVE_NORMAL = 1;
inline constexpr std::uint32_t EVENT_SYSTEM_MINIMIZESTART = 0x0016;
inline constexpr std::uint32_t EVENT_SYSTEM_DESKTOPSWITCH = 0x0020;
inline constexpr std::uint32_t EVENT_OBJECT_DESTROY = 0x8001;
// Events arrive through the message loop of the thread that set the hook, so that thread must pump
// messages.
inline constexpr std::uint32_t WINEVENT_OUTOFCONTEXT = 0x0000;
inline constexpr std::uint32_t WINEVENT_SKIPOWNPROCESS = 0x0002;

// Waits and timers.
inline constexpr std::uint32_t INFINITE = 0xFFFFFFFF;
// A wait on several handles returns this plus the index of the one signalled: 2 means the third.
inline constexpr std::uint32_t WAIT_OBJECT_0 = 0;
inline constexpr std::uint32_t WAIT_TIMEOUT = 0x102;
// The same bits as INFINITE, but this is a wait's result and that a timeout.
inline constexpr std::uint32_t WAIT_FAILED = 0xFFFFFFFF;
// Older Windows does not know this flag and fails to create the timer.
inline constexpr std::uint32_t CREATE_WAITABLE_TIMER_HIGH_RESOLUTION = 0x2;
inline constexpr std::uint32_t TIMERR_NOERROR = 0;
inline constexpr std::uint32_t QS_ALLINPUT = 0x04FF;
inline constexpr std::uint32_t PM_REMOVE = 0x0001;

// Process and console.
inline constexpr std::int32_t STD_OUTPUT_HANDLE = -11;
inline constexpr std::uint32_t ATTACH_PARENT_PROCESS = 0xFFFFFFFF;
// A pseudo-handle, not a pointer to anything, hence the signed pointer-sized type.
inline constexpr std::intptr_t DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2 = -4;

}  // namespace vistrel
