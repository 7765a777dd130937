/*
 * Turns caret and focus events into a moved flag that the view thread polls with takeMoved()
 * before it calls readFocusArea(). A focus event makes the locator forget its answer, and a caret
 * event asks it a new question. That answer comes later from another thread, so takeMoved() also
 * watches the locator's answer count. The hooks find their source through a thread-local pointer,
 * so startEvents() and stopEvents() belong on the same thread.
 */
#include "src/app/view/focus_source.h"

#include "src/base/win_constants.h"

namespace vistrel {
namespace {

// The source whose hooks run on this thread: a hook procedure is a plain
// function, called on the thread that set the hook.
thread_local FocusSource* t_hooked = nullptr;

}  // namespace

void FocusSource::onEvent(std::uintptr_t, std::uint32_t event, windowHandle window, std::int32_t idObject,
                          std::int32_t idChild, std::uint32_t, std::uint32_t) {
  FocusSource* self = t_hooked;
  if (!self) return;
  self->moved_ = true;
  if (event == EVENT_OBJECT_FOCUS) {
    self->locator_.forget();  // a caret belongs to the control that had the focus
  } else if (event == EVENT_OBJECT_LOCATIONCHANGE && idObject == OBJID_CARET) {
    self->locator_.ask(CaretLocator::Question{window, idObject, idChild});
  }
  if (self->movedListener_) self->movedListener_();
}

bool FocusSource::takeMoved() {
  bool moved = moved_;
  moved_ = false;
  // With answersSeen_ at 3 and answers() at 4 this call returns true; the next returns false
  // unless something new arrived.
  if (caretHook_) {
    std::uint64_t answers = locator_.answers();
    moved = moved || answers != answersSeen_;
    answersSeen_ = answers;
  }
  return moved;
}

void FocusSource::startEvents() {
  constexpr std::uint32_t kFlags = WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS;
  // Must come before the hooks are set, while their absence still shows; with both in place a
  // repeated call leaves the flag alone.
  if (!caretHook_ || !focusHook_) moved_ = true;  // nothing was heard before
  t_hooked = this;
  if (!caretHook_) {
    caretHook_ = ScopedWinEventHook(
        desktop_,
        desktop_.SetWinEventHook(EVENT_OBJECT_LOCATIONCHANGE, EVENT_OBJECT_LOCATIONCHANGE, &onEvent, 0, 0, kFlags));
  }
  if (!focusHook_) {
    focusHook_ = ScopedWinEventHook(
        desktop_, desktop_.SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, &onEvent, 0, 0, kFlags));
  }
}

void FocusSource::stopEvents() {
  caretHook_.reset();
  focusHook_.reset();
  locator_.forget();
  if (t_hooked == this) t_hooked = nullptr;
}

std::optional<rect> FocusSource::readFocusArea() {
  guiThreadInfo info;
  info.CbSize = sizeof(guiThreadInfo);
  if (!desktop_.GetGUIThreadInfo(0, &info)) return locator_.current();
  if (present(info.HwndCaret)) {
    point topLeft{info.RcCaret.Left, info.RcCaret.Top};
    point bottomRight{info.RcCaret.Right, info.RcCaret.Bottom};
    // Both corners must convert, or the caret's client coordinates would be mixed with screen
    // ones; otherwise the next source is tried.
    if (desktop_.ClientToScreen(info.HwndCaret, &topLeft) && desktop_.ClientToScreen(info.HwndCaret, &bottomRight)) {
      return rect{topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y};
    }
  }
  if (std::optional<rect> drawn = locator_.current()) return drawn;
  rect focused;
  if (present(info.HwndFocus) && desktop_.GetWindowRect(info.HwndFocus, &focused)) return focused;
  return std::nullopt;
}

}  // namespace vistrel
