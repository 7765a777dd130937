// What faces people, as the App sees it: the hidden window, its hotkeys, the
// tray and the control page live in src/ui, which implements this and
// attaches itself to the App (App::attachFront). Until then, and after it
// detaches, every call does nothing.
#pragma once

#include <atomic>

#include "src/base/win_types.h"

namespace vistrel {

class Front {
 public:
  virtual ~Front() = default;
  // The program's own hidden window, which is never a stage's target; 0
  // when there is none.
  virtual windowHandle ownWindow() = 0;
  // Any thread, no lock held: an optical stage started or ended (Esc follows it).
  virtual void opticalStageChanged() = 0;
  // Any thread, no lock held: the status line or the natively staged
  // windows changed (what is on stage may have changed with them).
  virtual void statusChanged() = 0;
  // Any thread: the key bindings changed; returns once Windows answered
  // every registration, or after a few seconds.
  virtual void keyBindingsChanged() = 0;
  virtual void openControlPage() = 0;
  // Ends the message loop; the program then shuts down.
  virtual void quit() = 0;
};

// The Front the features hold: it passes each call to the attached one.
class FrontRelay final : public Front {
 public:
  void attach(Front* front) { front_.store(front); }

  windowHandle ownWindow() override {
    Front* front = front_.load();
    return front ? front->ownWindow() : kNoWindow;
  }
  void opticalStageChanged() override {
    if (Front* front = front_.load()) front->opticalStageChanged();
  }
  void statusChanged() override {
    if (Front* front = front_.load()) front->statusChanged();
  }
  void keyBindingsChanged() override {
    if (Front* front = front_.load()) front->keyBindingsChanged();
  }
  void openControlPage() override {
    if (Front* front = front_.load()) front->openControlPage();
  }
  void quit() override {
    if (Front* front = front_.load()) front->quit();
  }

 private:
  std::atomic<Front*> front_{nullptr};
};

}  // namespace vistrel
