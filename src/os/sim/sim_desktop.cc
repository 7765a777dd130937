// The simulated desktop's geometry, keys, caret and focus.
#include "src/os/sim/sim_desktop.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "src/base/win_constants.h"

namespace vistrel {
namespace {

// The right and bottom edges lie outside: a rectangle from 0 to 1920 holds x = 1919 but not 1920,
// so two rectangles side by side never both claim a point.
bool contains(const rect& r, point p) { return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom; }

// Widened to 64 bits before subtracting, so extreme coordinates cannot overflow. {0, 0, 100, 100}
// and {50, 50, 200, 200} share 50 by 50, which gives 2500.
std::int64_t overlapArea(const rect& a, const rect& b) {
  std::int64_t w = std::min(a.Right, b.Right) - static_cast<std::int64_t>(std::max(a.Left, b.Left));
  std::int64_t h = std::min(a.Bottom, b.Bottom) - static_cast<std::int64_t>(std::max(a.Top, b.Top));
  // Both sides must be positive: for rectangles apart on both axes, two negative numbers would
  // multiply into a positive area.
  return (w > 0 && h > 0) ? w * h : 0;
}

// The square of the gap between two rectangles, 0 where they touch or overlap. Squares sort as the
// distances do, so no root is needed. With a ending at x = 1920, b starting at 1950 and their
// heights overlapping, dx is 30, dy is 0 and the result 900.
std::int64_t distance(const rect& a, const rect& b) {
  std::int64_t dx = std::max<std::int64_t>(
      {0, b.Left - static_cast<std::int64_t>(a.Right), a.Left - static_cast<std::int64_t>(b.Right)});
  std::int64_t dy = std::max<std::int64_t>(
      {0, b.Top - static_cast<std::int64_t>(a.Bottom), a.Top - static_cast<std::int64_t>(b.Bottom)});
  return dx * dx + dy * dy;
}

}  // namespace

bool SimDesktop::GetCursorPos(point* position) {
  MutexLock lock(s_.mutex);
  s_.logCall("GetCursorPos");
  *position = s_.cursor;
  return true;
}

windowHandle SimDesktop::WindowFromPoint(point position) {
  MutexLock lock(s_.mutex);
  s_.logCall("WindowFromPoint", position.X, position.Y);
  // zOrder runs from the bottom window to the top one, so the walk goes backwards and the first
  // hit is the topmost.
  for (auto it = s_.zOrder.rbegin(); it != s_.zOrder.rend(); ++it) {
    if (contains(s_.windows[*it].bounds, position)) return *it;
  }
  return kNoWindow;
}

// Climbs the parent links to the outermost window the scene knows. A window without a parent is
// its own answer; an unknown one gives kNoWindow.
windowHandle SimDesktop::GetAncestor(windowHandle window, std::uint32_t flags) {
  MutexLock lock(s_.mutex);
  s_.logCall("GetAncestor", window, flags);
  auto it = s_.windows.find(window);
  if (it == s_.windows.end()) return kNoWindow;
  while (present(it->second.parent)) {
    auto parent = s_.windows.find(it->second.parent);
    // A parent that is no longer in the scene ends the climb at the last window found.
    if (parent == s_.windows.end()) break;
    window = parent->first;
    it = parent;
  }
  return window;
}

windowHandle SimDesktop::GetForegroundWindow() {
  MutexLock lock(s_.mutex);
  s_.logCall("GetForegroundWindow");
  return s_.foreground;
}

bool SimDesktop::SetForegroundWindow(windowHandle window) {
  MutexLock lock(s_.mutex);
  s_.logCall("SetForegroundWindow", window);
  // An unknown window leaves the foreground as it was.
  if (s_.windows.find(window) == s_.windows.end()) return false;
  s_.foreground = window;
  return true;
}

bool SimDesktop::GetWindowRect(windowHandle window, rect* bounds) {
  MutexLock lock(s_.mutex);
  s_.logCall("GetWindowRect", window);
  auto it = s_.windows.find(window);
  if (it == s_.windows.end()) return false;
  *bounds = it->second.bounds;
  return true;
}

std::int32_t SimDesktop::GetWindowLongW(windowHandle window, std::int32_t index) {
  MutexLock lock(s_.mutex);
  s_.logCall("GetWindowLongW", window, index);
  auto it = s_.windows.find(window);
  if (it == s_.windows.end() || index != GWL_STYLE) return 0;
  // Visibility is held apart from the style, so its bit is merged in here.
  return static_cast<std::int32_t>(it->second.style | (it->second.visible ? WS_VISIBLE : 0));
}

std::int32_t SimDesktop::GetClassNameW(windowHandle window, char16_t* name, std::int32_t capacity) {
  MutexLock lock(s_.mutex);
  s_.logCall("GetClassNameW", window);
  auto it = s_.windows.find(window);
  if (it == s_.windows.end() || capacity <= 0) return 0;
  std::u16string_view className = it->second.className;
  // The capacity includes the terminator: with room for 4, a five-letter name is cut to 3 letters
  // and 3 is returned. The check above keeps capacity - 1 from going negative.
  auto length = static_cast<std::int32_t>(std::min<std::size_t>(className.size(), capacity - 1));
  std::copy_n(className.begin(), length, name);
  name[length] = u'\0';
  return length;
}

bool SimDesktop::SetWindowPos(windowHandle window, windowHandle insertAfter, std::int32_t x, std::int32_t y,
                              std::int32_t width, std::int32_t height, std::uint32_t flags) {
  // A move that takes a while (a program redrawing a large window): a kill
  // meanwhile leaves the window where it was.
  if (std::chrono::milliseconds moveTime = s_.moveTime(); moveTime.count() > 0) std::this_thread::sleep_for(moveTime);
  // Locked only after the sleep, so other threads can go on using the scene while a slow move is
  // under way.
  MutexLock lock(s_.mutex);
  s_.logCall("SetWindowPos", window, insertAfter, x, y, width, height, flags);
  auto it = s_.windows.find(window);
  // User Interface Privilege Isolation: a program cannot move the windows
  // of a program running at a higher integrity level (an elevated one).
  if (it == s_.windows.end() || it->second.higherIntegrity) return false;
  // A window may limit its own size: asked for 1200 by 900 with a largest size of 800 by 600, it
  // becomes 800 by 600 at the same x and y. The call still returns true, so a caller learns the
  // real size only from GetWindowRect.
  if (const std::optional<point>& largest = it->second.largestSize) {
    width = std::min(width, largest->X);
    height = std::min(height, largest->Y);
  }
  it->second.bounds = rect{x, y, x + width, y + height};
  // "SetWindowPos": SWP_SHOWWINDOW "Displays the window"; without
  // SWP_NOACTIVATE "the window is activated and moved to the top".
  if (flags & SWP_SHOWWINDOW) it->second.visible = true;
  if (!(flags & SWP_NOACTIVATE)) s_.foreground = window;
  // Without SWP_NOZORDER, HWND_TOP (0) and HWND_TOPMOST (-1) put it above
  // the others.
  if (!(flags & SWP_NOZORDER) && (insertAfter == kNoWindow || insertAfter == kTopmostWindow)) {
    // Erased first so that the window stands in the order once; the back of the list is the top,
    // where WindowFromPoint starts.
    std::erase(s_.zOrder, window);
    s_.zOrder.push_back(window);
  }
  // "Event Constants": EVENT_OBJECT_LOCATIONCHANGE for a window that moved
  // or changed size.
  s_.fireEvent(EVENT_OBJECT_LOCATIONCHANGE, window, OBJID_WINDOW);
  s_.savePersisted();
  return true;
}

// Refuses unknown windows and those of higher integrity, as SetWindowPos does, but leaves
// stacking, visibility and the foreground alone.
bool SimDesktop::setRestoredBounds(windowHandle window, const rect& bounds, bool async) {
  MutexLock lock(s_.mutex);
  s_.logCall("setRestoredBounds", window, bounds.Left, bounds.Top, bounds.Right, bounds.Bottom, async);
  auto it = s_.windows.find(window);
  if (it == s_.windows.end() || it->second.higherIntegrity) return false;
  // The state is kept: a minimised or maximised window only learns where
  // it goes once restored; a normal one is moved there.
  if (it->second.style & (WS_MINIMIZE | WS_MAXIMIZE)) {
    // The window's present bounds do not change here, so no location event is fired.
    it->second.restoredBounds = bounds;
  } else {
    it->second.bounds = bounds;
    s_.fireEvent(EVENT_OBJECT_LOCATIONCHANGE, window, OBJID_WINDOW);
  }
  s_.savePersisted();
  return true;
}

// An unknown window gives 0 for both thread and process. The process is written in either case, so
// the pointer must be valid.
std::uint32_t SimDesktop::GetWindowThreadProcessId(windowHandle window, std::uint32_t* process) {
  MutexLock lock(s_.mutex);
  s_.logCall("GetWindowThreadProcessId", window);
  auto it = s_.windows.find(window);
  *process = it == s_.windows.end() ? 0 : it->second.process;
  return it == s_.windows.end() ? 0 : it->second.thread;
}

monitorHandle SimDesktop::MonitorFromWindow(windowHandle window, std::uint32_t flags) {
  MutexLock lock(s_.mutex);
  s_.logCall("MonitorFromWindow", window, flags);
  rect bounds;
  // An unknown window does not fail here: the default rectangle goes on to monitorMeeting, which
  // answers for it by the flags.
  if (auto it = s_.windows.find(window); it != s_.windows.end()) bounds = it->second.bounds;
  return monitorMeeting(bounds, flags);
}

monitorHandle SimDesktop::MonitorFromRect(const rect& bounds, std::uint32_t flags) {
  MutexLock lock(s_.mutex);
  s_.logCall("MonitorFromRect", bounds.Left, bounds.Top, bounds.Right, bounds.Bottom, flags);
  return monitorMeeting(bounds, flags);
}

// MonitorFromWindow and MonitorFromRect: the monitor with the largest
// intersection; for a rectangle that meets none, the nearest with
// MONITOR_DEFAULTTONEAREST and none with MONITOR_DEFAULTTONULL.
monitorHandle SimDesktop::monitorMeeting(const rect& bounds, std::uint32_t flags) {
  // Past this point front() is valid and best always points at a monitor.
  if (s_.monitors.empty()) return monitorHandle{};
  const SimScene::Monitor* best = &s_.monitors.front();
  // Below any real area, so the first monitor is taken even when it does not meet the rectangle;
  // later ones then have a distance to beat.
  std::int64_t bestArea = -1;
  std::int64_t bestDistance = -1;
  for (const SimScene::Monitor& m : s_.monitors) {
    std::int64_t area = overlapArea(m.bounds, bounds);
    std::int64_t dist = distance(m.bounds, bounds);
    // Distance counts only while neither monitor meets the rectangle, and a tie keeps the earlier
    // one. For monitors spanning x 0 to 1920 and 1920 to 3840, a rectangle from 1800 to 2100, 100
    // high, overlaps them by 12000 and 18000, so the second wins.
    if (area > bestArea || (area == 0 && bestArea == 0 && dist < bestDistance)) {
      best = &m;
      bestArea = area;
      bestDistance = dist;
    }
  }
  if (bestArea == 0 && flags == MONITOR_DEFAULTTONULL) return monitorHandle{};
  return best->handle;
}

bool SimDesktop::GetMonitorInfoW(monitorHandle monitor, monitorInfo* info) {
  MutexLock lock(s_.mutex);
  s_.logCall("GetMonitorInfoW", monitor, info->CbSize);
  for (const SimScene::Monitor& m : s_.monitors) {
    // The caller must fill in CbSize before the call, as Windows asks; with another size nothing
    // is written and the result is false.
    if (m.handle == monitor && info->CbSize == sizeof(monitorInfo)) {
      info->RcMonitor = m.bounds;
      info->RcWork = m.work;
      // The scene's first monitor is the one flagged, so the order of adding monitors matters.
      info->DwFlags = m.handle == s_.monitors.front().handle ? 1 : 0;
      return true;
    }
  }
  return false;
}

std::int16_t SimDesktop::GetAsyncKeyState(std::int32_t key) {
  MutexLock lock(s_.mutex);
  s_.logCall("GetAsyncKeyState", static_cast<std::uint32_t>(key));
  // "GetAsyncKeyState": the high bit is the key down now, the low bit a
  // press since the last read of that key, which the read takes.
  std::uint16_t state = s_.keysDown.count(key) ? 0x8000 : 0;
  // Erasing tells whether there was a press and forgets it in one step. A key pressed and still
  // held reads 0x8001 the first time and 0x8000 the next.
  if (s_.keysPressedSinceRead.erase(key) > 0) state |= 0x0001;
  // The high bit becomes the sign, so a key that is down reads as a negative number.
  return static_cast<std::int16_t>(state);
}

// Gathers the focus, the foreground window and the system caret. A caret set by setCustomCaret
// does not show here: its window reads as kNoWindow, and accessibleLocation answers for it
// instead.
bool SimDesktop::GetGUIThreadInfo(std::uint32_t thread, guiThreadInfo* info) {
  MutexLock lock(s_.mutex);
  s_.logCall("GetGUIThreadInfo", thread);
  info->HwndFocus = focus_;
  info->HwndActive = s_.foreground;
  info->HwndCaret = caretWindow_;
  info->RcCaret = rect{};
  // The caret is stored in screen coordinates but reported relative to its window: with the window
  // at (200, 150), a caret at (260, 190) is reported at (60, 40). ClientToScreen adds the same
  // origin back.
  if (auto it = s_.windows.find(caretWindow_); it != s_.windows.end()) {
    const rect& origin = it->second.bounds;
    info->RcCaret = rect{caret_.Left - origin.Left, caret_.Top - origin.Top, caret_.Right - origin.Left,
                         caret_.Bottom - origin.Top};
  }
  return true;
}

// Takes the window's top left corner as the client origin, matching what GetGUIThreadInfo
// subtracts. The point is left alone for an unknown window.
bool SimDesktop::ClientToScreen(windowHandle window, point* position) {
  MutexLock lock(s_.mutex);
  auto it = s_.windows.find(window);
  if (it == s_.windows.end()) return false;
  position->X += it->second.bounds.Left;
  position->Y += it->second.bounds.Top;
  return true;
}

std::uintptr_t SimDesktop::SetWinEventHook(std::uint32_t eventMin, std::uint32_t eventMax, winEventProcFn proc,
                                           std::uint32_t process, std::uint32_t thread, std::uint32_t flags) {
  MutexLock lock(s_.mutex);
  s_.logCall("SetWinEventHook", eventMin, eventMax, process, thread, flags);
  // Both kinds of hook draw from this counter, so no handle stands for a hook of each kind.
  std::uintptr_t handle = nextHook_++;
  // The calling thread is recorded because events belong to the thread that set the hook:
  // MsgWaitForMultipleObjects wakes that thread alone for them.
  s_.eventHooks[handle] = SimScene::EventHook{eventMin, eventMax, proc, std::this_thread::get_id(), process, thread};
  return handle;
}

bool SimDesktop::UnhookWinEvent(std::uintptr_t hook) {
  MutexLock lock(s_.mutex);
  s_.logCall("UnhookWinEvent", hook);
  // Events still pending for this hook no longer end a wait, since the wait looks up each event's
  // hook. A second removal returns false.
  return s_.eventHooks.erase(hook) > 0;
}

std::uintptr_t SimDesktop::SetWindowsHookExW(std::int32_t idHook, hookProcFn proc) {
  MutexLock lock(s_.mutex);
  s_.logCall("SetWindowsHookExW", idHook);
  if (idHook != WH_MOUSE_LL) return 0;  // the only kind the scene delivers
  std::uintptr_t handle = nextHook_++;
  s_.inputHooks[handle] = SimScene::InputHook{proc, std::this_thread::get_id()};
  return handle;
}

bool SimDesktop::UnhookWindowsHookEx(std::uintptr_t hook) {
  MutexLock lock(s_.mutex);
  s_.logCall("UnhookWindowsHookEx", hook);
  bool removed = s_.inputHooks.erase(hook) > 0;
  s_.waitObjectsChanged.signalAll();  // an event waiting for it goes on
  return removed;
}

// Not logged: it runs on every mouse event. The scene offers each event to
// the hooks itself, so there is nothing further down the chain.
std::intptr_t SimDesktop::CallNextHookEx(std::int32_t, std::uintptr_t, std::intptr_t) { return 0; }

// The visible frame: the window rectangle less its invisible borders
// (GetWindowRect, "Remarks"; DwmGetWindowAttribute, DWMWA_EXTENDED_FRAME_BOUNDS).
bool SimDesktop::DwmGetWindowAttribute(windowHandle window, std::uint32_t attribute, rect* bounds) {
  MutexLock lock(s_.mutex);
  s_.logCall("DwmGetWindowAttribute", window, attribute);
  auto it = s_.windows.find(window);
  // With frame bounds unavailable every attribute fails, the cloaked state included, and bounds is
  // not written.
  if (!s_.frameBoundsAvailable || it == s_.windows.end()) return false;
  // The cloaked state is a number, yet the result is a rectangle, so it travels in Left with the
  // other sides 0.
  if (attribute == DWMWA_CLOAKED) {
    *bounds = rect{static_cast<std::int32_t>(it->second.cloaked), 0, 0, 0};
    return true;
  }
  if (attribute != DWMWA_EXTENDED_FRAME_BOUNDS) return false;
  // The borders are widths, added at the left and top and taken off at the right and bottom: {200,
  // 150, 1000, 750} with borders {8, 0, 8, 8} gives {208, 150, 992, 742}.
  const rect& outer = it->second.bounds;
  const rect& borders = it->second.invisibleBorders;
  *bounds = rect{outer.Left + borders.Left, outer.Top + borders.Top, outer.Right - borders.Right,
                 outer.Bottom - borders.Bottom};
  return true;
}

bool SimDesktop::DwmGetCompositionTimingInfo(unsignedRatio* rateRefresh) {
  MutexLock lock(s_.mutex);
  s_.logCall("DwmGetCompositionTimingInfo");
  // A scene without a refresh rate makes the call fail, leaving the caller's ratio untouched.
  if (!s_.refreshRate) return false;
  *rateRefresh = *s_.refreshRate;
  return true;
}

int SimDesktop::inputHooks() {
  MutexLock lock(s_.mutex);
  return static_cast<int>(s_.inputHooks.size());
}

// Accessibility calls may still be held on other threads and use this object's members, so the
// destructor ends the hang and waits for their count to reach 0 before the members go.
SimDesktop::~SimDesktop() {
  MutexLock lock(s_.mutex);
  accessibilityHung_ = false;
  accessibilityAnswers_.signalAll();
  // Bounded all the same: such a call needs only the lock held here.
  accessibilityAnswers_.waitFor(s_.mutex, std::chrono::seconds(30),
                                [this]() REQUIRES(s_.mutex) { return accessibilityCalls_ == 0; });
}

bool SimDesktop::accessibleLocation(windowHandle window, std::int32_t idObject, std::int32_t, rect* bounds) {
  MutexLock lock(s_.mutex);
  s_.logCall("accessibleLocation", window, idObject);
  // The lookup is handed over as a function that needs the scene's lock, so answerAccessibly can
  // treat this call and readAccessible alike.
  return answerAccessibly([&]() REQUIRES(s_.mutex) { return accessibleLocationLocked(window, idObject, bounds); });
}

bool SimDesktop::accessibleLocationLocked(windowHandle window, std::int32_t idObject, rect* bounds) {
  // Only a caret set by setCustomCaret is found here. The test for a present window keeps an empty
  // handle from matching when no such caret is set.
  if (idObject != OBJID_CARET || !present(window) || window != customCaretWindow_) return false;
  *bounds = customCaret_;
  return true;
}

bool SimDesktop::readAccessible(AccessibleRead what, point at, std::int32_t limit, AccessibleReading* reading) {
  MutexLock lock(s_.mutex);
  s_.logCall("readAccessible", what, at.X, at.Y, limit);
  return answerAccessibly([&]() REQUIRES(s_.mutex) { return readAccessibleLocked(what, at, limit, reading); });
}

bool SimDesktop::readAccessibleLocked(AccessibleRead what, point at, std::int32_t limit, AccessibleReading* reading) {
  // A selection is not tied to a point, so it is always asked of uiAutomation_; other reads go
  // there only when an element lies at the point.
  if (what == AccessibleRead::kSelection || uiAutomation_.hasElementAt(at)) {
    return uiAutomation_.read(what, at, limit, reading);
  }
  // A window whose program provides nothing of its own is named by its title
  // (UI Automation's proxy for Win32 windows, "UI Automation Providers
  // Overview"), where it has one.
  for (auto it = s_.zOrder.rbegin(); it != s_.zOrder.rend(); ++it) {
    const SimScene::Window& window = s_.windows[*it];
    // The topmost visible window at the point decides the answer. If it has no title the read
    // fails, rather than naming a window hidden beneath it.
    if (!window.visible || !contains(window.bounds, at)) continue;
    if (window.title.empty()) return false;
    reading->found = true;
    // A negative limit would turn into a huge size and let the whole title through, so it counts
    // as 0. With a limit of 5, "Notepad" is read as "Notep".
    reading->name = window.title.substr(0, static_cast<std::size_t>(std::max(limit, 0)));
    reading->controlType = u"window";
    return true;
  }
  return false;
}

void SimDesktop::addAccessibleElement(SimAccessibleElement element) {
  MutexLock lock(s_.mutex);
  uiAutomation_.add(std::move(element));
}

void SimDesktop::clearAccessibleElements() {
  MutexLock lock(s_.mutex);
  uiAutomation_.clear();
}

void SimDesktop::setAccessibilityHung(bool hung) {
  MutexLock lock(s_.mutex);
  accessibilityHung_ = hung;
  // Calls waiting for an answer are woken to look at the flag again; without this, clearing it
  // would not release them.
  accessibilityAnswers_.signalAll();
}

// Takes screen coordinates, which GetGUIThreadInfo turns into window ones. The fields are set
// before the event is fired, so whoever reacts to it reads the new place.
void SimDesktop::setCaret(windowHandle window, rect screenRect) {
  MutexLock lock(s_.mutex);
  caretWindow_ = window;
  caret_ = screenRect;
  s_.fireEvent(EVENT_OBJECT_LOCATIONCHANGE, window, OBJID_CARET);
}

void SimDesktop::setCustomCaret(windowHandle window, rect screenRect) {
  MutexLock lock(s_.mutex);
  // Clearing the system caret makes GetGUIThreadInfo report none, so a reader has to ask
  // accessibleLocation, as with a program that draws its own caret.
  caretWindow_ = kNoWindow;
  customCaretWindow_ = window;
  customCaret_ = screenRect;
  s_.fireEvent(EVENT_OBJECT_LOCATIONCHANGE, window, OBJID_CARET);
}

// Moves the keyboard focus only; the foreground window is separate state, changed by
// SetForegroundWindow, SetWindowPos or the scene.
void SimDesktop::setFocus(windowHandle window) {
  MutexLock lock(s_.mutex);
  focus_ = window;
  s_.fireEvent(EVENT_OBJECT_FOCUS, window, 0);
}

int SimDesktop::winEventHooks() {
  MutexLock lock(s_.mutex);
  return static_cast<int>(s_.eventHooks.size());
}

}  // namespace vistrel
