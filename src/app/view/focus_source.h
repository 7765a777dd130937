// Where the text caret and the keyboard focus are, for the view to follow.
// Classic controls show their caret to GetGUIThreadInfo; programs that draw
// their own caret announce it through the accessibility events that screen
// readers and magnifiers listen to (EVENT_OBJECT_LOCATIONCHANGE for
// OBJID_CARET), and so does every focus change (EVENT_OBJECT_FOCUS). Both
// hooks are out of context and live on the view thread, which retrieves
// messages while it waits so that they run. The hooks only take note: where
// a self-drawn caret is, is asked of its program by the CaretLocator's
// thread, never on the view thread. Everything here runs on the magnifier's
// thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "src/app/view/caret_locator.h"
#include "src/base/win_types.h"
#include "src/os/desktop.h"
#include "src/os/scoped.h"

namespace vistrel {

class FocusSource {
 public:
  // moved is told (on the view thread, or on the locator's for a self-drawn
  // caret's answer) whenever takeMoved() may have turned true; it must only
  // take note.
  FocusSource(Desktop& desktop, std::function<void()> moved)
      : desktop_(desktop), movedListener_(std::move(moved)), locator_(desktop) {
    locator_.setAnswerListener(movedListener_);
  }
  ~FocusSource() { stopEvents(); }
  FocusSource(const FocusSource&) = delete;
  FocusSource& operator=(const FocusSource&) = delete;

  // Installs the two event hooks (if not yet) / removes them. They are held
  // only while an optical stage follows the caret: every location change in
  // the session reaches a hook.
  void startEvents();
  void stopEvents();

  // The foreground thread's caret, in screen coordinates; without one, a
  // caret the last event reported; without that, the focused control's
  // rectangle; or nothing.
  std::optional<rect> readFocusArea();

  // No more calls of the moved listener once this returns (an answer under
  // way on the locator's thread included): its owner is going.
  void stopListening() {
    locator_.setAnswerListener(nullptr);
    movedListener_ = nullptr;
  }

  // Whether an event said the caret or the focus moved, or a self-drawn
  // caret's place arrived, since the last call (and, first, since the hooks
  // were installed).
  bool takeMoved();

 private:
  static void onEvent(std::uintptr_t hook, std::uint32_t event, windowHandle window, std::int32_t idObject,
                      std::int32_t idChild, std::uint32_t thread, std::uint32_t time);

  Desktop& desktop_;
  std::function<void()> movedListener_;
  ScopedWinEventHook caretHook_;
  ScopedWinEventHook focusHook_;
  CaretLocator locator_;  // a self-drawn caret, from its last event
  std::uint64_t answersSeen_ = 0;
  bool moved_ = true;
};

}  // namespace vistrel
