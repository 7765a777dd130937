// The scene, and the call log.
#include "src/os/sim/sim_scene.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>

#include "src/base/win_constants.h"

namespace vistrel {

// Holds the state of a simulated desktop (monitors, windows, keys, cursor, hooks) and a bounded
// log of calls. Setters and getters lock the mutex, while helpers such as fireEvent, newWindow,
// log and savePersisted take no lock themselves. Events are only queued here, for each matching
// hook. Mouse input is queued for one hook at a time, and the sender waits until the hook's own
// thread has run it through runInputHooksOfThisThread or the time is up.
std::string SimCall::text() const {
  std::string out = name + "(";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out += ", ";
    if (const auto* whole = std::get_if<std::int64_t>(&args[i])) {
      out += std::to_string(*whole);
    } else if (const auto* real = std::get_if<double>(&args[i])) {
      // Narrowing back to float keeps the text short: 1.1f held as a double is 1.10000002384...,
      // yet prints as 1.1.
      out += shortestFloat(static_cast<float>(*real));
    } else {
      out += std::get<std::string>(args[i]);
    }
  }
  return out + ")";
}

// Null gives an empty string. Each UTF-16 unit from 0x80 up becomes one '?', so a surrogate pair
// gives two.
std::string utf16ToAscii(const char16_t* text) {
  std::string out;
  for (; text && *text; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
  return out;
}

std::string shortestFloat(float value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  // to_chars writes no terminating zero, so the end pointer sets the length.
  return std::string(buffer, result.ptr);
}

void SimScene::log(SimCall call) {
  if (!logging) return;
  callLog.push_back(std::move(call));
  // The oldest entry goes first, so a long run keeps its latest calls.
  if (callLog.size() > kMaxLogEntries) callLog.pop_front();
}

monitorHandle SimScene::addMonitor(rect bounds, rect workArea) {
  MutexLock lock(mutex);
  monitorHandle handle{nextMonitor++};
  monitors.push_back({handle, bounds, workArea});
  return handle;
}

void SimScene::persistWindows(std::string path, std::chrono::milliseconds moveTime) {
  MutexLock lock(mutex);
  persistPath = std::move(path);
  persistMoveTime = moveTime;
  // One line a window: its handle and bounds, as savePersisted writes them.
  std::ifstream in(persistPath);
  std::uintptr_t handle = 0;
  rect bounds;
  // Only windows already in the scene take their saved bounds, so add them before calling this. A
  // file that can't be opened, or a malformed line, ends the loop and leaves the remaining windows
  // alone.
  while (in >> handle >> bounds.Left >> bounds.Top >> bounds.Right >> bounds.Bottom) {
    if (auto it = windows.find(windowHandle{handle}); it != windows.end()) it->second.bounds = bounds;
  }
}

void SimScene::savePersisted() {
  if (persistPath.empty()) return;
  std::string temporary = persistPath + ".tmp";
  {
    // The lines go to a temporary file, so the saved one isn't truncated while they are written.
    // The inner block closes the stream, which flushes it, before the rename.
    std::ofstream out(temporary, std::ios::trunc);
    for (const auto& [handle, window] : windows) {
      out << handleValue(handle) << ' ' << window.bounds.Left << ' ' << window.bounds.Top << ' ' << window.bounds.Right
          << ' ' << window.bounds.Bottom << '\n';
    }
  }
  std::rename(temporary.c_str(), persistPath.c_str());
}

std::chrono::milliseconds SimScene::moveTime() {
  MutexLock lock(mutex);
  return persistMoveTime;
}

void SimScene::changeMonitor(monitorHandle monitor, rect bounds, rect workArea) {
  MutexLock lock(mutex);
  for (Monitor& m : monitors) {
    // The monitor keeps its handle and its place in the list; an unknown handle changes nothing.
    if (m.handle == monitor) m = Monitor{monitor, bounds, workArea};
  }
}

void SimScene::removeMonitor(monitorHandle monitor) {
  MutexLock lock(mutex);
  std::erase_if(monitors, [monitor](const Monitor& m) { return m.handle == monitor; });
}

windowHandle SimScene::addWindow(rect bounds, std::uint32_t style, windowHandle parent) {
  MutexLock lock(mutex);
  windowHandle handle{++nextHandle};
  windows[handle] = newWindow(bounds, style, parent);
  zOrder.push_back(handle);
  return handle;
}

// Gives each window a process and thread of its own, so hooks filtered by either can tell windows
// apart. With nextProcess at 100, the window gets process 100 and thread 104, and the next window
// starts at 108.
SimScene::Window SimScene::newWindow(rect bounds, std::uint32_t style, windowHandle parent) {
  Window window{bounds, style, parent, nullptr};
  window.process = nextProcess;
  window.thread = nextProcess + 4;
  nextProcess += 8;
  return window;
}

void SimScene::reuseHandle(windowHandle window, rect bounds, std::uint32_t style) {
  MutexLock lock(mutex);
  // The whole record is replaced, so class name, cloaking and the like start afresh and the
  // process and thread ids change, as for a different window under an old handle. No destroy event
  // is fired.
  windows[window] = newWindow(bounds, style, kNoWindow);
  // A handle still in the order keeps its place; adding it again would list the window twice.
  if (std::find(zOrder.begin(), zOrder.end(), window) == zOrder.end()) zOrder.push_back(window);
}

void SimScene::setHigherIntegrity(windowHandle window) {
  MutexLock lock(mutex);
  if (auto it = windows.find(window); it != windows.end()) it->second.higherIntegrity = true;
}

void SimScene::setInvisibleBorders(windowHandle window, rect borders) {
  MutexLock lock(mutex);
  auto it = windows.find(window);
  if (it != windows.end()) it->second.invisibleBorders = borders;
}

void SimScene::setFrameBoundsAvailable(bool available) {
  MutexLock lock(mutex);
  frameBoundsAvailable = available;
}

void SimScene::setWindowStyle(windowHandle window, std::uint32_t style) {
  MutexLock lock(mutex);
  auto it = windows.find(window);
  if (it == windows.end()) return;
  // Worked out before the style is overwritten, since only a change from clear to set counts as
  // minimising.
  bool minimising = (style & WS_MINIMIZE) && !(it->second.style & WS_MINIMIZE);
  it->second.style = style;
  // "Event Constants": EVENT_SYSTEM_MINIMIZESTART as a window is minimised,
  // and its move off the screen is a location change.
  if (minimising) fireEvent(EVENT_SYSTEM_MINIMIZESTART, window, OBJID_WINDOW);
  fireEvent(EVENT_OBJECT_LOCATIONCHANGE, window, OBJID_WINDOW);
}

void SimScene::setLargestSize(windowHandle window, point size) {
  MutexLock lock(mutex);
  if (auto it = windows.find(window); it != windows.end()) it->second.largestSize = size;
}

void SimScene::setCloaked(windowHandle window, std::uint32_t reason) {
  MutexLock lock(mutex);
  if (auto it = windows.find(window); it != windows.end()) it->second.cloaked = reason;
}

void SimScene::setWindowVisible(windowHandle window, bool visible) {
  MutexLock lock(mutex);
  if (auto it = windows.find(window); it != windows.end()) it->second.visible = visible;
}

std::optional<rect> SimScene::restoredBounds(windowHandle window) {
  MutexLock lock(mutex);
  auto it = windows.find(window);
  // Empty both for an unknown window and for one with no restored bounds recorded.
  return it == windows.end() ? std::nullopt : it->second.restoredBounds;
}

windowHandle SimScene::foregroundWindow() {
  MutexLock lock(mutex);
  return foreground;
}

void SimScene::setWindowClass(windowHandle window, std::u16string className) {
  MutexLock lock(mutex);
  auto it = windows.find(window);
  if (it != windows.end()) it->second.className = std::move(className);
}

void SimScene::closeWindow(windowHandle window) {
  MutexLock lock(mutex);
  // Must come before the erase: fireEvent looks up the window's process and thread, and hooks
  // filtered by them would miss the event once the record is gone.
  fireEvent(EVENT_OBJECT_DESTROY, window, OBJID_WINDOW);
  windows.erase(window);
  zOrder.erase(std::remove(zOrder.begin(), zOrder.end(), window), zOrder.end());
  if (foreground == window) foreground = kNoWindow;
}

std::optional<rect> SimScene::windowRect(windowHandle window) {
  MutexLock lock(mutex);
  auto it = windows.find(window);
  if (it == windows.end()) return std::nullopt;
  return it->second.bounds;
}

void SimScene::setCursor(point position) {
  MutexLock lock(mutex);
  cursor = position;
}

void SimScene::setKeyDown(std::int32_t key, bool down) {
  MutexLock lock(mutex);
  if (down) {
    keysDown.insert(key);
    // Stays after the key is released, so a press that began and ended between two reads can still
    // be noticed.
    keysPressedSinceRead.insert(key);
  } else {
    keysDown.erase(key);
  }
}

// Records a press without the key ever counting as held down.
void SimScene::tapKey(std::int32_t key) {
  MutexLock lock(mutex);
  keysPressedSinceRead.insert(key);
}

// Returns false if a hook ate the input. Call it from a thread other than the hooks' own: a thread
// waiting here can't run its hooks, so each would time out.
bool SimScene::mouseInput(std::uint32_t message, point at, std::int16_t wheelDelta) {
  MutexLock lock(mutex);
  msLlHookStruct data;
  data.Pt = at;
  // The wheel delta sits in the high word. Going through 16 unsigned bits keeps its sign pattern:
  // -120 becomes 0xFF88, then 0xFF880000.
  data.MouseData = static_cast<std::uint32_t>(static_cast<std::uint16_t>(wheelDelta)) << 16;
  std::vector<std::uintptr_t> hooks;
  // Handles are copied, in reverse of the map's order, because the wait below releases the mutex
  // and the map can change meanwhile.
  for (const auto& [handle, hook] : inputHooks) hooks.insert(hooks.begin(), handle);
  for (std::uintptr_t hook : hooks) {
    // The hook may have been removed while an earlier one was answering.
    if (inputHooks.find(hook) == inputHooks.end()) continue;
    std::uint64_t id = nextInputId++;
    pendingInput.push_back(PendingInput{id, hook, message, data});
    waitObjectsChanged.signalAll();
    auto deadline = std::chrono::steady_clock::now() + kLowLevelHooksTimeout;
    // The condition is shared with other changes, so a wake may not mean an answer. The deadline
    // is fixed beforehand, so such wakes don't lengthen the wait.
    while (inputAnswers.find(id) == inputAnswers.end() && std::chrono::steady_clock::now() < deadline)
      waitObjectsChanged.waitOnceFor(mutex, deadline - std::chrono::steady_clock::now());
    auto answer = inputAnswers.find(id);
    if (answer == inputAnswers.end()) {
      // Too late: input still queued is withdrawn so the hook doesn't run for it afterwards, and
      // the next hook gets its turn as if this one had let it through.
      std::erase_if(pendingInput, [id](const PendingInput& input) { return input.id == id; });
      continue;
    }
    bool eaten = answer->second;
    inputAnswers.erase(answer);
    if (eaten) return false;
  }
  // The cursor moves only once no hook has eaten the move, so hooks run while it is still at the
  // old position.
  if (message == WM_MOUSEMOVE) cursor = at;
  return true;
}

void SimScene::setRefreshRate(std::optional<unsignedRatio> rate) {
  MutexLock lock(mutex);
  refreshRate = rate;
}

// Takes no lock itself. Input whose hook is gone doesn't count.
bool SimScene::inputDueOn(std::thread::id thread) {
  for (const PendingInput& input : pendingInput) {
    auto hook = inputHooks.find(input.hook);
    if (hook != inputHooks.end() && hook->second.thread == thread) return true;
  }
  return false;
}

void SimScene::runInputHooksOfThisThread() {
  std::thread::id self = std::this_thread::get_id();
  for (;;) {
    PendingInput input;
    hookProcFn proc = nullptr;
    {
      // The lock covers only the picking. The hook procedure runs without it, as it may call back
      // into methods that take the same mutex.
      MutexLock lock(mutex);
      auto it = pendingInput.begin();
      for (; it != pendingInput.end(); ++it) {
        auto hook = inputHooks.find(it->hook);
        if (hook != inputHooks.end() && hook->second.thread == self) break;
      }
      if (it == pendingInput.end()) return;
      input = *it;
      proc = inputHooks[input.hook].proc;
      // Taken off the queue before it runs, so it can't be handled twice.
      pendingInput.erase(it);
    }
    bool eaten = proc(HC_ACTION, input.message, reinterpret_cast<std::intptr_t>(&input.data)) != 0;
    MutexLock lock(mutex);
    // Filed under the input's id, which is how the waiting mouseInput finds its own answer.
    inputAnswers[input.id] = eaten;
    waitObjectsChanged.signalAll();
  }
}

// Fires no event, and accepts a handle without checking that the window exists.
void SimScene::setForeground(windowHandle window) {
  MutexLock lock(mutex);
  foreground = window;
}

std::vector<SimCall> SimScene::calls() {
  MutexLock lock(mutex);
  return {callLog.begin(), callLog.end()};
}

std::vector<SimCall> SimScene::callsNamed(const std::string& name) {
  MutexLock lock(mutex);
  std::vector<SimCall> out;
  for (const SimCall& call : callLog) {
    if (call.name == name) out.push_back(call);
  }
  return out;
}

std::vector<SimCall> SimScene::callsStartingWith(const std::string& prefix) {
  MutexLock lock(mutex);
  std::vector<SimCall> out;
  for (const SimCall& call : callLog) {
    // A name shorter than the prefix doesn't match; an empty prefix matches every call.
    if (call.name.compare(0, prefix.size(), prefix) == 0) out.push_back(call);
  }
  return out;
}

void SimScene::clearCalls() {
  MutexLock lock(mutex);
  callLog.clear();
}

void SimScene::setLogging(bool on) {
  MutexLock lock(mutex);
  // Entries logged so far stay until clearCalls.
  logging = on;
}

void SimScene::switchDesktop() {
  MutexLock lock(mutex);
  // With no window, process and thread stay 0, so only hooks that filter by neither receive it.
  fireEvent(EVENT_SYSTEM_DESKTOPSWITCH, kNoWindow, 0);
}

void SimScene::dropInputHooks() {
  MutexLock lock(mutex);
  // Input already queued for these hooks is then passed over, as its hook is no longer found.
  inputHooks.clear();
  waitObjectsChanged.signalAll();
}

// Needs the mutex held, and queues the event rather than calling the hook procedures under the
// lock.
void SimScene::fireEvent(std::uint32_t event, windowHandle window, std::int32_t idObject) {
  std::uint32_t process = 0, thread = 0;
  if (auto it = windows.find(window); it != windows.end()) {
    process = it->second.process;
    thread = it->second.thread;
  }
  for (const auto& [handle, hook] : eventHooks) {
    // Zero in a hook means any process or thread; if both are set, both must match.
    bool ofThisWindow =
        (hook.process == 0 || hook.process == process) && (hook.windowThread == 0 || hook.windowThread == thread);
    if (event >= hook.eventMin && event <= hook.eventMax && ofThisWindow) {
      pendingEvents.push_back(PendingEvent{handle, hook.proc, event, window, idObject});
    }
  }
  waitObjectsChanged.signalAll();
}

}  // namespace vistrel
