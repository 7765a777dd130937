/*
 * Finds the screen rectangle the view should follow by combining a direct query with remembered
 * events. The hooks feed g_eventCaret while they are installed, and readFocusArea falls back on it
 * when the system reports no usable caret. Stopping clears both hooks and the remembered caret, so
 * a later start begins without a stale position.
 */
#include "src/stage/focus_source.h"

#include "src/platform/platform.h"
#include "src/platform/win_constants.h"

namespace vistrel {
namespace {

// The magnifier's thread only: the hooks run on it too.
std::uintptr_t g_caretHook = 0;
std::uintptr_t g_focusHook = 0;
std::optional<rect> g_eventCaret;  // a self-drawn caret, from its last event

void onEvent(std::uintptr_t, std::uint32_t event, windowHandle window, std::int32_t idObject, std::int32_t idChild,
             std::uint32_t, std::uint32_t) {
  if (event == EVENT_OBJECT_FOCUS) {
    g_eventCaret.reset();  // a caret belongs to the control that had the focus
  } else if (event == EVENT_OBJECT_LOCATIONCHANGE && idObject == OBJID_CARET) {
    rect location;
    // A failed lookup keeps the last known location.
    if (platform().accessibleLocation(window, idObject, idChild, &location)) g_eventCaret = location;
  }
}

}  // namespace

void startFocusEvents() {
  Platform& os = platform();
  constexpr std::uint32_t kFlags = WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS;
  if (!g_caretHook) {
    // A failed install leaves 0 here, so the next start retries this hook alone.
    g_caretHook = os.SetWinEventHook(EVENT_OBJECT_LOCATIONCHANGE, EVENT_OBJECT_LOCATIONCHANGE, &onEvent, kFlags);
  }
  if (!g_focusHook) g_focusHook = os.SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, &onEvent, kFlags);
}

void stopFocusEvents() {
  Platform& os = platform();
  if (g_caretHook) os.UnhookWinEvent(g_caretHook);
  if (g_focusHook) os.UnhookWinEvent(g_focusHook);
  g_caretHook = g_focusHook = 0;
  g_eventCaret.reset();
}

std::optional<rect> readFocusArea() {
  Platform& os = platform();
  guiThreadInfo info;
  info.CbSize = sizeof(guiThreadInfo);
  // Thread 0 asks for the foreground thread.
  if (!os.GetGUIThreadInfo(0, &info)) return g_eventCaret;
  if (info.HwndCaret) {
    // RcCaret is relative to the caret window's client area: with that area's origin at (300,
    // 200), a corner at (10, 20) becomes (310, 220). If either corner fails to convert, the
    // fallbacks below apply.
    point topLeft{info.RcCaret.Left, info.RcCaret.Top};
    point bottomRight{info.RcCaret.Right, info.RcCaret.Bottom};
    if (os.ClientToScreen(info.HwndCaret, &topLeft) && os.ClientToScreen(info.HwndCaret, &bottomRight)) {
      return rect{topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y};
    }
  }
  if (g_eventCaret) return g_eventCaret;
  rect focused;
  if (info.HwndFocus && os.GetWindowRect(info.HwndFocus, &focused)) return focused;
  return std::nullopt;
}

}  // namespace vistrel
