// Claims on the windows that commands move. SetWindowPos waits for the
// window's own thread; a window that has stopped answering holds its caller
// for as long as it hangs. No lock is held across that call: the command
// claims the window instead, and only commands aimed at the same window wait
// for the claim. A stage and a restore of one window therefore never cross:
// a window is never resized with no saved rectangle, and a staged rectangle
// is never saved as the original.
#pragma once

#include <map>
#include <vector>

#include "src/app/stage/stage_record.h"
#include "src/base/win_types.h"

namespace vistrel {

// Claims one window for the scope, waiting while another command has it.
class WindowClaim {
 public:
  WindowClaim(StageRecord& record, windowHandle window) EXCLUDES(record.mutex);
  ~WindowClaim();
  WindowClaim(const WindowClaim&) = delete;
  WindowClaim& operator=(const WindowClaim&) = delete;

 private:
  StageRecord& record_;
  std::vector<windowHandle> windows_;
};

// Claims every window the record has saved, once no other command is
// moving any of them, with a copy of their entries. The entries stay in the
// record, and so in the journal any other command writes meanwhile, until
// done(window) takes one out, when that window's own move back has
// returned. The claims last for the scope.
class SavedWindowsClaim {
 public:
  explicit SavedWindowsClaim(StageRecord& record) EXCLUDES(record.mutex);
  ~SavedWindowsClaim();
  SavedWindowsClaim(const SavedWindowsClaim&) = delete;
  SavedWindowsClaim& operator=(const SavedWindowsClaim&) = delete;

  const std::map<windowHandle, SavedWindow>& saved() const { return saved_; }
  // The window is back: its entry leaves the record (its claim stays).
  void done(windowHandle window) EXCLUDES(record_.mutex);

 private:
  StageRecord& record_;
  std::map<windowHandle, SavedWindow> saved_;
};

}  // namespace vistrel
