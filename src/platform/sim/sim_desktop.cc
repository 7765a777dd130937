/*
 * Acts out the Windows desktop in memory. The scene-building methods set up monitors, windows,
 * keys and failures; the Platform methods then answer from that state and log their calls, which
 * can be read back afterwards. One mutex guards the scene, the message queue and the log, so
 * results are copied out under it. Messages enter through PostMessageW or pressHotkey, wait in a
 * single queue for GetMessageW, and reach a window procedure through DispatchMessageW. Window
 * procedures and the cursor hook run with the mutex released, because they may call back into the
 * desktop.
 */
#include "src/platform/sim/sim_desktop.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "src/platform/posix/posix_system.h"
#include "src/platform/sim/sim_log_format.h"
#include "src/platform/win_constants.h"

namespace vistrel {

// Without a precision argument, to_chars writes the fewest digits that read back as the same
// float, whatever the locale: 0.1f gives "0.1", not "0.100000001". Such text fits well within 64
// characters, so the error code is not consulted.
std::string shortestFloat(float value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

namespace {

using sim::call;
using sim::hex;
using sim::utf16ToAscii;

// The right and bottom edges are outside, so rectangles that touch share no point: with Left 0 and
// Right 1920, x = 1919 is inside and x = 1920 is not.
bool contains(const rect& r, point p) { return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom; }

// One operand is widened to 64 bits first, so neither the subtraction nor the area overflows 32
// bits. Both sides must be positive before multiplying: rectangles apart on both axes, with w =
// -100 and h = -100, would otherwise report an overlap of 10000.
std::int64_t overlapArea(const rect& a, const rect& b) {
  std::int64_t w = std::min(a.Right, b.Right) - static_cast<std::int64_t>(std::max(a.Left, b.Left));
  std::int64_t h = std::min(a.Bottom, b.Bottom) - static_cast<std::int64_t>(std::max(a.Top, b.Top));
  return (w > 0 && h > 0) ? w * h : 0;
}

// The squared gap between the nearest edges; an axis on which the rectangles overlap or touch adds
// 0. A gap of 80 across and 20 down gives 6400 + 400 = 6800. Squares order the same way as
// distances, so no root is needed for comparing.
std::int64_t distance(const rect& a, const rect& b) {
  std::int64_t dx = std::max<std::int64_t>(
      {0, b.Left - static_cast<std::int64_t>(a.Right), a.Left - static_cast<std::int64_t>(b.Right)});
  std::int64_t dy = std::max<std::int64_t>(
      {0, b.Top - static_cast<std::int64_t>(a.Bottom), a.Top - static_cast<std::int64_t>(b.Bottom)});
  return dx * dx + dy * dy;
}

// Writes only the diagonal and relies on magColorEffect starting with zeros elsewhere. The
// identity matrix leaves colours unchanged, so it serves as the magnifier's initial effect.
magColorEffect identity() {
  magColorEffect m;
  for (int i = 0; i < 5; ++i) m.Transform[i][i] = 1.0f;
  return m;
}

}  // namespace

SimDesktop::SimDesktop() {
  // Starts from the real process environment; setEnv and unsetEnv then edit env_ alone, not the
  // process.
  env_ = posix::processEnvironment();
  magnifier_.effect = identity();
}

// Call with mutex_ held. Each call adds one entry, so dropping a single old one is enough to keep
// the log within kMaxLogEntries; after a long run the earliest calls are gone.
void SimDesktop::log(std::string entry) {
  if (!logging_) return;
  log_.push_back(std::move(entry));
  if (log_.size() > kMaxLogEntries) log_.pop_front();
}

// --- The scene ---

monitorHandle SimDesktop::addMonitor(rect bounds, rect workArea) {
  MutexLock lock(mutex_);
  // Handles count up from 0x10000 and so are never 0, which means "no monitor". They stay unique
  // because monitors are only added. The first one added also counts as the primary monitor in
  // GetMonitorInfoW.
  monitorHandle handle = 0x10000 + monitors_.size();
  monitors_.push_back({handle, bounds, workArea});
  return handle;
}

windowHandle SimDesktop::addWindow(rect bounds, std::uint32_t style, windowHandle parent) {
  MutexLock lock(mutex_);
  windowHandle handle = ++nextHandle_;
  windows_[handle] = Window{bounds, style, parent, nullptr};
  // The back of zOrder_ is the top of the stack, so a new window covers the earlier ones. It has
  // no window procedure, and messages dispatched to it return 0.
  zOrder_.push_back(handle);
  return handle;
}

// Removes the window from windows_ and zOrder_ together, since WindowFromPoint expects every
// handle in zOrder_ to exist. Messages already queued for it stay; DispatchMessageW finds no
// procedure for them and returns 0.
void SimDesktop::closeWindow(windowHandle window) {
  MutexLock lock(mutex_);
  windows_.erase(window);
  zOrder_.erase(std::remove(zOrder_.begin(), zOrder_.end(), window), zOrder_.end());
  if (foreground_ == window) foreground_ = 0;
}

std::optional<rect> SimDesktop::windowRect(windowHandle window) {
  MutexLock lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end()) return std::nullopt;
  return it->second.bounds;
}

void SimDesktop::setCursor(point position) {
  MutexLock lock(mutex_);
  cursor_ = position;
}

void SimDesktop::setKeyDown(std::int32_t key, bool down) {
  MutexLock lock(mutex_);
  if (down) {
    keysDown_.insert(key);
  } else {
    keysDown_.erase(key);
  }
}

void SimDesktop::setForeground(windowHandle window) {
  MutexLock lock(mutex_);
  foreground_ = window;
}

void SimDesktop::setMagnifierAvailable(bool available) {
  MutexLock lock(mutex_);
  magnifierAvailable_ = available;
}

void SimDesktop::setDpiContextAvailable(bool exists, bool accepts) {
  MutexLock lock(mutex_);
  dpiContextExists_ = exists;
  dpiContextAccepts_ = accepts;
}

void SimDesktop::takeHotkey(std::uint32_t modifiers, std::uint32_t key) {
  MutexLock lock(mutex_);
  // MOD_NOREPEAT only governs auto-repeat and is not part of the combination, so it is stripped
  // here; RegisterHotKey compares against this stripped form.
  takenHotkeys_.push_back({modifiers & ~MOD_NOREPEAT, key});
}

void SimDesktop::setEnv(const std::string& name, const std::string& value) {
  MutexLock lock(mutex_);
  // The "=" belongs to the prefix, so that setting PATH cannot match an entry such as
  // PATHEXT=.EXE. Names are compared case-sensitively.
  std::string prefix = name + "=";
  for (std::string& entry : env_) {
    if (entry.compare(0, prefix.size(), prefix) == 0) {
      entry = prefix + value;
      return;
    }
  }
  env_.push_back(prefix + value);
}

void SimDesktop::unsetEnv(const std::string& name) {
  MutexLock lock(mutex_);
  std::string prefix = name + "=";
  env_.erase(std::remove_if(env_.begin(), env_.end(),
                            [&](const std::string& e) { return e.compare(0, prefix.size(), prefix) == 0; }),
             env_.end());
}

void SimDesktop::chooseOnNextMenu(std::uintptr_t id) {
  MutexLock lock(mutex_);
  nextMenuChoice_ = id;
}

void SimDesktop::setCursorReadHook(std::function<void()> hook) {
  MutexLock lock(mutex_);
  cursorReadHook_ = std::move(hook);
}

void SimDesktop::captureOutput() {
  MutexLock lock(mutex_);
  captureOutput_ = true;
}

void SimDesktop::failNextReplaceAfter(std::size_t bytes) {
  MutexLock lock(mutex_);
  failNextReplaceAfter_ = bytes;
}

// --- What happened ---

SimDesktop::MagnifierView SimDesktop::magnifier() {
  MutexLock lock(mutex_);
  return magnifier_;
}

std::map<std::int32_t, SimDesktop::Hotkey> SimDesktop::hotkeys() {
  MutexLock lock(mutex_);
  std::map<std::int32_t, Hotkey> out;
  for (const auto& [id, reg] : hotkeys_) out[id] = reg.combo;
  return out;
}

// Returns false when nobody registered the combination. At most one registration can match, since
// RegisterHotKey refuses duplicates. The message carries the hotkey's id in wParam and leaves
// lParam 0, so a handler has to go by the id.
bool SimDesktop::pressHotkey(std::uint32_t modifiers, std::uint32_t key) {
  MutexLock lock(mutex_);
  for (const auto& [id, reg] : hotkeys_) {
    if ((reg.combo.modifiers & ~MOD_NOREPEAT) == (modifiers & ~MOD_NOREPEAT) && reg.combo.key == key) {
      queue_.push_back(msg{reg.window, WM_HOTKEY, static_cast<std::uintptr_t>(id), 0, 0, cursor_});
      messageArrived_.signalAll();
      return true;
    }
  }
  return false;
}

std::optional<notifyIconData> SimDesktop::trayIcon() {
  MutexLock lock(mutex_);
  return trayIcon_;
}

std::optional<SimDesktop::ShownMenu> SimDesktop::lastShownMenu() {
  MutexLock lock(mutex_);
  return lastShownMenu_;
}

std::size_t SimDesktop::pendingMessages() {
  MutexLock lock(mutex_);
  return queue_.size();
}

std::string SimDesktop::capturedStdout() {
  MutexLock lock(mutex_);
  return stdout_;
}

std::string SimDesktop::capturedStderr() {
  MutexLock lock(mutex_);
  return stderr_;
}

std::vector<std::string> SimDesktop::calls() {
  MutexLock lock(mutex_);
  return {log_.begin(), log_.end()};
}

std::vector<std::string> SimDesktop::callsStartingWith(const std::string& prefix) {
  MutexLock lock(mutex_);
  std::vector<std::string> out;
  for (const std::string& entry : log_) {
    if (entry.compare(0, prefix.size(), prefix) == 0) out.push_back(entry);
  }
  return out;
}

void SimDesktop::setLogging(bool on) {
  MutexLock lock(mutex_);
  logging_ = on;
}

void SimDesktop::clearCalls() {
  MutexLock lock(mutex_);
  log_.clear();
}

// --- kernel32 and process set-up ---

std::uintptr_t SimDesktop::GetStdHandle(std::int32_t which) {
  MutexLock lock(mutex_);
  logCall("GetStdHandle", which);
  return 1;  // the host program always has standard handles
}

bool SimDesktop::AttachConsole(std::uint32_t processId) {
  MutexLock lock(mutex_);
  logCall("AttachConsole", hex(processId));
  return false;
}

bool SimDesktop::user32Loaded() { return true; }

bool SimDesktop::SetProcessDpiAwarenessContext(std::intptr_t context, bool* found) {
  MutexLock lock(mutex_);
  *found = dpiContextExists_;
  // A missing procedure is not logged, because the program could not have called it; the log then
  // shows only calls that took place.
  if (!dpiContextExists_) return false;
  logCall("SetProcessDpiAwarenessContext", context);
  return dpiContextAccepts_;
}

bool SimDesktop::SetProcessDPIAware() {
  MutexLock lock(mutex_);
  logCall("SetProcessDPIAware");
  return true;
}

// --- Windows and messages ---

std::uint16_t SimDesktop::RegisterClassExW(const wndClassEx& windowClass) {
  MutexLock lock(mutex_);
  logCall("RegisterClassExW", utf16ToAscii(windowClass.LpszClassName), windowClass.CbSize);
  if (!windowClass.LpszClassName) return 0;
  classes_[windowClass.LpszClassName] = windowClass.LpfnWndProc;
  // The class was just stored, so the count is at least 1 and the first atom is 0xC001. Zero is
  // kept for failure.
  return static_cast<std::uint16_t>(0xC000 + classes_.size());
}

windowHandle SimDesktop::CreateWindowExW(std::uint32_t exStyle, const char16_t* className, const char16_t* title,
                                         std::uint32_t style, std::int32_t x, std::int32_t y, std::int32_t width,
                                         std::int32_t height, windowHandle parent) {
  MutexLock lock(mutex_);
  log(call("CreateWindowExW", exStyle, utf16ToAscii(className), utf16ToAscii(title), style, x, y, width, height,
           parent));
  // A u16string cannot be built from a null pointer, so a null class name is looked up as an empty
  // one. The procedure found is copied into the window, and registering the class again later does
  // not change windows that exist.
  auto cls = classes_.find(className ? std::u16string(className) : std::u16string());
  if (cls == classes_.end()) return 0;
  windowHandle handle = ++nextHandle_;
  windows_[handle] = Window{rect{x, y, x + width, y + height}, style, parent, cls->second};
  zOrder_.insert(zOrder_.begin(), handle);  // hidden windows sit at the bottom
  return handle;
}

iconHandle SimDesktop::LoadIconW(std::uintptr_t instance, std::uintptr_t name) {
  MutexLock lock(mutex_);
  logCall("LoadIconW", instance, name);
  // Instance 0 asks for a system icon, and only IDI_APPLICATION is known. Otherwise the sole icon
  // is number 1 of the program's own module, while programIcon_ allows it.
  if (instance == 0) return name == IDI_APPLICATION ? 0x7F00 : 0;
  return instance == kSimProgramInstance && name == 1 && programIcon_ ? 0x7E01 : 0;
}

std::uintptr_t SimDesktop::programInstance() { return kSimProgramInstance; }

windowHandle SimDesktop::FindWindowW(const char16_t* className) {
  MutexLock lock(mutex_);
  logCall("FindWindowW", sim::utf16ToAscii(className));
  auto cls = classes_.find(className);
  if (cls == classes_.end()) return 0;
  for (const auto& [handle, window] : windows_) {
    // The class is matched through its procedure, so classes that share one are not told apart.
    // Windows with a parent are passed over.
    if (window.proc == cls->second && window.parent == 0) return handle;
  }
  return 0;
}

std::uint32_t SimDesktop::RegisterWindowMessageW(const char16_t* name) {
  MutexLock lock(mutex_);
  logCall("RegisterWindowMessageW", sim::utf16ToAscii(name));
  // Registered messages take values from 0xC000 up.
  auto [it, added] =
      registeredMessages_.try_emplace(name, 0xC000 + static_cast<std::uint32_t>(registeredMessages_.size()));
  // try_emplace leaves a known name alone, so everyone who registers it gets the same number: a
  // first name gets 0xC000, a second 0xC001, and the first again 0xC000.
  return it->second;
}

bool SimDesktop::ChangeWindowMessageFilterEx(windowHandle window, std::uint32_t message, std::uint32_t action) {
  MutexLock lock(mutex_);
  logCall("ChangeWindowMessageFilterEx", window, hex(message), action);
  return windows_.count(window) > 0;
}

waitHandle SimDesktop::CreateMutexW(const char16_t* name, bool* alreadyExisted) {
  MutexLock lock(mutex_);
  logCall("CreateMutexW", sim::utf16ToAscii(name));
  *alreadyExisted = !namedMutexes_.insert(name).second;
  // Each call returns a new handle, even for a name that already exists; only *alreadyExisted
  // tells the two cases apart.
  return nextWaitHandle_++;
}

void SimDesktop::holdMutexElsewhere(const std::u16string& name) {
  MutexLock lock(mutex_);
  // The next CreateMutexW with this name then reports that it already existed, as if another
  // process held it.
  namedMutexes_.insert(name);
}

void SimDesktop::setProgramIconAvailable(bool available) {
  MutexLock lock(mutex_);
  programIcon_ = available;
}

// Refuses a combination taken through takeHotkey, an id already in use by any window, and a
// combination registered under another id. MOD_NOREPEAT is ignored in comparisons: MOD_CONTROL |
// MOD_NOREPEAT is 0x4002, which masks to 0x0002 and clashes with plain MOD_CONTROL. The stored
// modifiers keep the flag, so hotkeys() returns them as they were given.
bool SimDesktop::RegisterHotKey(windowHandle window, std::int32_t id, std::uint32_t modifiers, std::uint32_t key) {
  MutexLock lock(mutex_);
  logCall("RegisterHotKey", window, id, hex(modifiers), hex(key));
  for (const Hotkey& taken : takenHotkeys_) {
    if (taken.modifiers == (modifiers & ~MOD_NOREPEAT) && taken.key == key) return false;
  }
  for (const auto& [otherId, reg] : hotkeys_) {
    if (otherId == id) return false;
    if ((reg.combo.modifiers & ~MOD_NOREPEAT) == (modifiers & ~MOD_NOREPEAT) && reg.combo.key == key) return false;
  }
  hotkeys_[id] = HotkeyRegistration{window, Hotkey{modifiers, key}};
  return true;
}

bool SimDesktop::UnregisterHotKey(windowHandle window, std::int32_t id) {
  MutexLock lock(mutex_);
  logCall("UnregisterHotKey", window, id);
  auto it = hotkeys_.find(id);
  if (it == hotkeys_.end() || it->second.window != window) return false;
  hotkeys_.erase(it);
  return true;
}

std::int32_t SimDesktop::GetMessageW(msg* message, windowHandle, std::uint32_t, std::uint32_t) {
  MutexLock lock(mutex_);
  // Blocks until there is something to return; the wait gives up mutex_ so that PostMessageW,
  // pressHotkey and PostQuitMessage can get in. The window and filter arguments are ignored: one
  // queue serves all windows.
  messageArrived_.wait(mutex_, [&]() REQUIRES(mutex_) { return !queue_.empty() || quitPosted_; });
  if (!queue_.empty()) {
    *message = queue_.front();
    queue_.pop_front();
    if (message->Message == WM_QUIT) return 0;
    return 1;
  }
  // Reached only with an empty queue, so messages posted before the quit are handled first.
  // Clearing the flag delivers the quit once; a later GetMessageW waits again.
  quitPosted_ = false;
  *message = msg{0, WM_QUIT, 0, 0, 0, cursor_};
  return 0;
}

bool SimDesktop::TranslateMessage(const msg&) { return false; }

std::uintptr_t SimDesktop::DispatchMessageW(const msg& message) {
  wndProcFn proc = nullptr;
  {
    MutexLock lock(mutex_);
    auto it = windows_.find(message.Hwnd);
    if (it != windows_.end()) proc = it->second.proc;
  }
  // The window procedure calls back into the desktop: no lock held here.
  return proc ? proc(message.Hwnd, message.Message, message.WParam, message.LParam) : 0;
}

std::uintptr_t SimDesktop::DefWindowProcW(windowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                          std::uintptr_t lParam) {
  MutexLock lock(mutex_);
  logCall("DefWindowProcW", window, hex(message), wParam, lParam);
  return 0;
}

void SimDesktop::PostQuitMessage(std::int32_t exitCode) {
  MutexLock lock(mutex_);
  logCall("PostQuitMessage", exitCode);
  // Like Windows, the quit is seen once the queue holds nothing else.
  quitPosted_ = true;
  messageArrived_.signalAll();
}

bool SimDesktop::PostMessageW(windowHandle window, std::uint32_t message, std::uintptr_t wParam,
                              std::uintptr_t lParam) {
  MutexLock lock(mutex_);
  logCall("PostMessageW", window, hex(message), wParam, lParam);
  if (windows_.find(window) == windows_.end()) return false;
  queue_.push_back(msg{window, message, wParam, lParam, 0, cursor_});
  messageArrived_.signalAll();
  return true;
}

// --- Cursor, keys and geometry ---

bool SimDesktop::GetCursorPos(point* position) {
  std::function<void()> hook;
  {
    MutexLock lock(mutex_);
    log("GetCursorPos()");
    *position = cursor_;
    // The hook is copied so that it can run after the lock is released and may itself call
    // setCursor or other methods. *position is already filled in by then, so a hook that moves the
    // cursor affects the next read, not this one.
    hook = cursorReadHook_;
  }
  if (hook) hook();
  return true;
}

windowHandle SimDesktop::WindowFromPoint(point position) {
  MutexLock lock(mutex_);
  logCall("WindowFromPoint", position.X, position.Y);
  // Walks from the back of zOrder_, the topmost window, and stops at the first that contains the
  // point. Style is not considered, and a child window is returned as itself; GetAncestor leads
  // from it to the top-level window.
  for (auto it = zOrder_.rbegin(); it != zOrder_.rend(); ++it) {
    if (contains(windows_[*it].bounds, position)) return *it;
  }
  return 0;
}

windowHandle SimDesktop::GetAncestor(windowHandle window, std::uint32_t flags) {
  MutexLock lock(mutex_);
  logCall("GetAncestor", window, flags);
  auto it = windows_.find(window);
  if (it == windows_.end()) return 0;
  // Climbs to the root whatever the flags say. If a parent has been closed, the climb ends at the
  // last window that still exists: with 3 inside 2 and 2 inside a closed 1, the answer is 2.
  while (it->second.parent != 0) {
    auto parent = windows_.find(it->second.parent);
    if (parent == windows_.end()) break;
    window = parent->first;
    it = parent;
  }
  return window;
}

windowHandle SimDesktop::GetForegroundWindow() {
  MutexLock lock(mutex_);
  log("GetForegroundWindow()");
  return foreground_;
}

bool SimDesktop::SetForegroundWindow(windowHandle window) {
  MutexLock lock(mutex_);
  logCall("SetForegroundWindow", window);
  if (windows_.find(window) == windows_.end()) return false;
  foreground_ = window;
  return true;
}

bool SimDesktop::GetWindowRect(windowHandle window, rect* bounds) {
  MutexLock lock(mutex_);
  logCall("GetWindowRect", window);
  auto it = windows_.find(window);
  if (it == windows_.end()) return false;
  *bounds = it->second.bounds;
  return true;
}

std::int32_t SimDesktop::GetWindowLongW(windowHandle window, std::int32_t index) {
  MutexLock lock(mutex_);
  logCall("GetWindowLongW", window, index);
  auto it = windows_.find(window);
  if (it == windows_.end() || index != GWL_STYLE) return 0;
  // A style with its top bit set, such as WS_POPUP (0x80000000), comes back negative, so callers
  // should cast to unsigned before testing bits.
  return static_cast<std::int32_t>(it->second.style);
}

bool SimDesktop::SetWindowPos(windowHandle window, windowHandle insertAfter, std::int32_t x, std::int32_t y,
                              std::int32_t width, std::int32_t height, std::uint32_t flags) {
  MutexLock lock(mutex_);
  logCall("SetWindowPos", window, insertAfter, x, y, width, height, hex(flags));
  // SetWindowPos sends the window messages and waits for its thread to
  // handle them: a hung window holds the caller until it answers again.
  if (hungWindows_.count(window)) {
    ++blockedMoves_;
    while (hungWindows_.count(window)) hungReleased_.waitOnce(mutex_);
    --blockedMoves_;
  }
  // Looked up only after the wait, because the mutex is free during it and the window may have
  // been closed or moved meanwhile; an iterator taken earlier could dangle.
  auto it = windows_.find(window);
  if (it == windows_.end()) return false;
  // Position and size are applied whatever the flags are; flags and insertAfter are only logged,
  // and the stacking order stays as it was.
  it->second.bounds = rect{x, y, x + width, y + height};
  return true;
}

monitorHandle SimDesktop::MonitorFromWindow(windowHandle window, std::uint32_t flags) {
  MutexLock lock(mutex_);
  logCall("MonitorFromWindow", window, flags);
  if (monitors_.empty()) return 0;
  rect bounds;
  if (auto it = windows_.find(window); it != windows_.end()) bounds = it->second.bounds;
  const Monitor* best = &monitors_.front();
  std::int64_t bestArea = -1;
  std::int64_t bestDistance = -1;
  for (const Monitor& m : monitors_) {
    std::int64_t area = overlapArea(m.bounds, bounds);
    std::int64_t dist = distance(m.bounds, bounds);
    // The largest overlap wins, and the earlier monitor keeps a tie. Distance decides only when
    // nothing overlaps. For monitors spanning x 0 to 1920 and 1920 to 3840 and a window at x 4000,
    // level with both, the areas are 0 and the squared distances 2080² and 160², so the second is
    // chosen. Starting bestArea at -1 makes the first monitor set a real distance to beat.
    if (area > bestArea || (area == 0 && bestArea == 0 && dist < bestDistance)) {
      best = &m;
      bestArea = area;
      bestDistance = dist;
    }
  }
  return best->handle;
}

bool SimDesktop::GetMonitorInfoW(monitorHandle monitor, monitorInfo* info) {
  MutexLock lock(mutex_);
  logCall("GetMonitorInfoW", monitor, info->CbSize);
  for (const Monitor& m : monitors_) {
    // As on Windows, the caller must set CbSize beforehand; a wrong size fails just like an
    // unknown monitor and leaves the rectangles untouched.
    if (m.handle == monitor && info->CbSize == sizeof(monitorInfo)) {
      info->RcMonitor = m.bounds;
      info->RcWork = m.work;
      info->DwFlags = m.handle == monitors_.front().handle ? 1 : 0;
      return true;
    }
  }
  return false;
}

std::int16_t SimDesktop::GetAsyncKeyState(std::int32_t key) {
  MutexLock lock(mutex_);
  logCall("GetAsyncKeyState", hex(static_cast<std::uint32_t>(key)));
  // The high bit means the key is down. As a signed 16-bit value that is -32768, so callers can
  // test for a negative result or mask with 0x8000. The low bit is never set.
  return keysDown_.count(key) ? static_cast<std::int16_t>(0x8000) : 0;
}

}  // namespace vistrel
