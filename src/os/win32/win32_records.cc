// The program's mirror records are passed where Windows expects its own
// structures: their layouts are checked here against the Windows headers.
#include <windows.h>
// After windows.h, which they need.
#include <magnification.h>
#include <shellapi.h>

#include <cstddef>

#include "src/base/win_types.h"

namespace vistrel {

// Compares offset as well as size, since two swapped fields of equal size would leave the
// structure's total unchanged. Both names are passed because their spelling differs.
#define VISTREL_SAME_FIELD(Mirror, mirrorField, Native, nativeField)              \
  static_assert(offsetof(Mirror, mirrorField) == offsetof(Native, nativeField) && \
                sizeof(Mirror::mirrorField) == sizeof(Native::nativeField))

static_assert(sizeof(rect) == sizeof(RECT) && sizeof(point) == sizeof(POINT));
static_assert(sizeof(monitorInfo) == sizeof(MONITORINFO));
// The offset is 20 in MONITORINFO: 4 bytes of cbSize and 16 of rcMonitor come first.
VISTREL_SAME_FIELD(monitorInfo, RcWork, MONITORINFO, rcWork);
static_assert(sizeof(magColorEffect) == sizeof(MAGCOLOREFFECT));
static_assert(sizeof(wndClassEx) == sizeof(WNDCLASSEXW));
VISTREL_SAME_FIELD(wndClassEx, LpfnWndProc, WNDCLASSEXW, lpfnWndProc);
VISTREL_SAME_FIELD(wndClassEx, HInstance, WNDCLASSEXW, hInstance);
VISTREL_SAME_FIELD(wndClassEx, LpszClassName, WNDCLASSEXW, lpszClassName);
VISTREL_SAME_FIELD(wndClassEx, HIconSm, WNDCLASSEXW, hIconSm);
// GetMessageW writes a whole MSG through a pointer to this mirror, so a smaller mirror would be
// overrun.
static_assert(sizeof(msg) == sizeof(MSG));
VISTREL_SAME_FIELD(msg, WParam, MSG, wParam);
VISTREL_SAME_FIELD(msg, Time, MSG, time);
VISTREL_SAME_FIELD(msg, Pt, MSG, pt);
// 976 is the size with 8-byte pointers and hBalloonIcon as the last field; a 32-bit build stops
// here.
static_assert(sizeof(notifyIconData) == sizeof(NOTIFYICONDATAW) && sizeof(NOTIFYICONDATAW) == 976);
static_assert(sizeof(guiThreadInfo) == sizeof(GUITHREADINFO));
VISTREL_SAME_FIELD(guiThreadInfo, HwndFocus, GUITHREADINFO, hwndFocus);
VISTREL_SAME_FIELD(guiThreadInfo, HwndCaret, GUITHREADINFO, hwndCaret);
VISTREL_SAME_FIELD(guiThreadInfo, RcCaret, GUITHREADINFO, rcCaret);
static_assert(sizeof(msLlHookStruct) == sizeof(MSLLHOOKSTRUCT));
VISTREL_SAME_FIELD(msLlHookStruct, MouseData, MSLLHOOKSTRUCT, mouseData);
// In a 64-bit build 4 bytes of padding after time put this field at 24, not 20.
VISTREL_SAME_FIELD(msLlHookStruct, DwExtraInfo, MSLLHOOKSTRUCT, dwExtraInfo);
VISTREL_SAME_FIELD(notifyIconData, HWnd, NOTIFYICONDATAW, hWnd);
VISTREL_SAME_FIELD(notifyIconData, UCallbackMessage, NOTIFYICONDATAW, uCallbackMessage);
VISTREL_SAME_FIELD(notifyIconData, HIcon, NOTIFYICONDATAW, hIcon);
// The shell code bounds its tooltip copy by the mirror's array length, so equal sizes keep the
// terminator inside szTip.
VISTREL_SAME_FIELD(notifyIconData, SzTip, NOTIFYICONDATAW, szTip);
VISTREL_SAME_FIELD(notifyIconData, DwState, NOTIFYICONDATAW, dwState);
VISTREL_SAME_FIELD(notifyIconData, SzInfo, NOTIFYICONDATAW, szInfo);
// In the Windows header uVersion shares a union with uTimeout, so this one mirror field covers
// both.
VISTREL_SAME_FIELD(notifyIconData, UVersion, NOTIFYICONDATAW, uVersion);
VISTREL_SAME_FIELD(notifyIconData, SzInfoTitle, NOTIFYICONDATAW, szInfoTitle);
VISTREL_SAME_FIELD(notifyIconData, DwInfoFlags, NOTIFYICONDATAW, dwInfoFlags);
VISTREL_SAME_FIELD(notifyIconData, GuidItem, NOTIFYICONDATAW, guidItem);
// The last field: guidItem ends at 968, and this 8-byte handle completes the 976 asserted above.
VISTREL_SAME_FIELD(notifyIconData, HBalloonIcon, NOTIFYICONDATAW, hBalloonIcon);

}  // namespace vistrel
