// Plain records that mirror the Windows structures the program hands to the
// system. Field names follow the Windows ones; layouts match the 64-bit ABI.
#pragma once

#include <cstdint>
#include <type_traits>

namespace vistrel {

// Window, monitor, menu and icon handles travel as pointer-sized integers,
// each kind a type of its own: a monitor passed where a window is expected
// does not compile. The zero value ({}) is "no handle", as in Windows.
enum class windowHandle : std::uintptr_t {};
enum class monitorHandle : std::uintptr_t {};
enum class menuHandle : std::uintptr_t {};
enum class iconHandle : std::uintptr_t {};
// Kernel objects that can be waited on: events and waitable timers.
enum class waitHandle : std::uintptr_t {};

inline constexpr windowHandle kNoWindow{};
// SetWindowPos's HWND_TOPMOST: above every window that is not topmost.
inline constexpr windowHandle kTopmostWindow{~std::uintptr_t{0}};

// The handle's bits, for Windows' own types, a record or a file.
template <typename Handle>
constexpr std::uintptr_t handleValue(Handle handle) {
  return static_cast<std::uintptr_t>(handle);
}
// True unless the handle is zero.
template <typename Handle>
constexpr bool present(Handle handle) {
  return handle != Handle{};
}

static_assert(!std::is_convertible_v<monitorHandle, windowHandle> &&
                  !std::is_convertible_v<windowHandle, monitorHandle>,
              "a monitor is never taken for a window");
static_assert(!std::is_convertible_v<std::uintptr_t, windowHandle>, "a plain integer is never taken for a window");

// hi - lo in signed 32-bit arithmetic, wrapping as Windows code does.
constexpr std::int32_t difference32(std::int32_t hi, std::int32_t lo) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(hi) - static_cast<std::uint32_t>(lo));
}

// A screen rectangle in physical pixels; right and bottom are exclusive.
struct rect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
  friend bool operator==(const rect&, const rect&) = default;
};

struct point {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  friend bool operator==(const point&, const point&) = default;
};

// MONITORINFO.
struct monitorInfo {
  std::uint32_t CbSize = 0;
  rect RcMonitor;
  rect RcWork;
  std::uint32_t DwFlags = 0;
};
static_assert(sizeof(monitorInfo) == 40);

// MAGCOLOREFFECT: 5 x 5 floats, row by row.
struct magColorEffect {
  float Transform[5][5] = {};
  friend bool operator==(const magColorEffect&, const magColorEffect&) = default;
};
static_assert(sizeof(magColorEffect) == 100);

// The window procedure as the system calls it. On x64 Windows there is one
// calling convention, so this matches WNDPROC.
using wndProcFn = std::uintptr_t (*)(windowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                     std::uintptr_t lParam);

// WNDCLASSEXW.
struct wndClassEx {
  std::uint32_t CbSize = 0;
  std::uint32_t Style = 0;
  wndProcFn LpfnWndProc = nullptr;
  std::int32_t CbClsExtra = 0;
  std::int32_t CbWndExtra = 0;
  std::uintptr_t HInstance = 0;
  iconHandle HIcon{};
  std::uintptr_t HCursor = 0;
  std::uintptr_t HbrBackground = 0;
  const char16_t* LpszMenuName = nullptr;
  const char16_t* LpszClassName = nullptr;
  iconHandle HIconSm{};
};

// MSG.
struct msg {
  windowHandle Hwnd{};
  std::uint32_t Message = 0;
  std::uintptr_t WParam = 0;
  std::uintptr_t LParam = 0;
  std::uint32_t Time = 0;
  point Pt;
};

// GUITHREADINFO: the windows and the caret of a GUI thread.
struct guiThreadInfo {
  std::uint32_t CbSize = 0;
  std::uint32_t Flags = 0;
  windowHandle HwndActive{};
  windowHandle HwndFocus{};
  windowHandle HwndCapture{};
  windowHandle HwndMenuOwner{};
  windowHandle HwndMoveSize{};
  windowHandle HwndCaret{};
  rect RcCaret;  // in HwndCaret's client coordinates
};

// WINEVENTPROC. As with the window procedure, x64 has one calling convention.
using winEventProcFn = void (*)(std::uintptr_t hook, std::uint32_t event, windowHandle window, std::int32_t idObject,
                                std::int32_t idChild, std::uint32_t thread, std::uint32_t time);

// HOOKPROC, as a low-level hook (WH_MOUSE_LL) is called: the code, the
// message and a pointer to the event's record.
using hookProcFn = std::intptr_t (*)(std::int32_t code, std::uintptr_t wParam, std::intptr_t lParam);

// MSLLHOOKSTRUCT: one mouse event as a low-level hook sees it.
struct msLlHookStruct {
  point Pt;                     // per-monitor aware screen coordinates
  std::uint32_t MouseData = 0;  // the wheel's delta in its high word
  std::uint32_t Flags = 0;
  std::uint32_t Time = 0;
  std::uintptr_t DwExtraInfo = 0;
};

// UNSIGNED_RATIO, as DWM_TIMING_INFO gives the display's refresh rate.
struct unsignedRatio {
  std::uint32_t UiNumerator = 0;
  std::uint32_t UiDenominator = 0;
};

// A 16-byte GUID as NOTIFYICONDATAW embeds it.
struct guid {
  std::uint32_t Data1 = 0;
  std::uint16_t Data2 = 0;
  std::uint16_t Data3 = 0;
  std::uint8_t Data4[8] = {};
};

// NOTIFYICONDATAW (the full, Vista and later, form).
struct notifyIconData {
  std::uint32_t CbSize = 0;
  windowHandle HWnd{};
  std::uint32_t UID = 0;
  std::uint32_t UFlags = 0;
  std::uint32_t UCallbackMessage = 0;
  iconHandle HIcon{};
  char16_t SzTip[128] = {};
  std::uint32_t DwState = 0;
  std::uint32_t DwStateMask = 0;
  char16_t SzInfo[256] = {};
  std::uint32_t UVersion = 0;
  char16_t SzInfoTitle[64] = {};
  std::uint32_t DwInfoFlags = 0;
  guid GuidItem;
  iconHandle HBalloonIcon{};
};

#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
// The sizes the 64-bit procedures expect.
static_assert(sizeof(wndClassEx) == 80);
static_assert(sizeof(msg) == 48);
static_assert(sizeof(notifyIconData) == 976);
static_assert(sizeof(guiThreadInfo) == 72);
#endif

}  // namespace vistrel
