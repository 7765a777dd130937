// The check wing (src/app/check/): "Check this PC". It owns the checks'
// threads and the check's own window, and reaches the view wing
// (src/app/view/view.h), the speech wing's reader (src/app/speech/speech.h)
// and the settings wing's log (src/app/settings/settings.h) through their
// main headers only.
//
// "Check this PC": every Windows behaviour the program relies on, tried on
// this machine through the program's own paths, each check on a thread of
// its own and bounded: one that does not answer in time is reported so, is
// left to end on its own, and the rest go on. What a check changes it puts
// back (its window is destroyed, the magnifier keeps what it showed).
#pragma once

#include <chrono>
#include <memory>

#include "src/app/check/check_items.h"
#include "src/app/view/view.h"
#include "src/base/bounded_call.h"
#include "src/core/check_report.h"
#include "src/os/os.h"

namespace vistrel {

class SelfCheck {
 public:
  // Each check's limit; all run side by side, so the whole check takes
  // about the longest (speech's), well within 15 s.
  static constexpr std::chrono::milliseconds kQuickLimit{3000};
  static constexpr std::chrono::milliseconds kWindowLimit{8000};
  static constexpr std::chrono::milliseconds kReadingLimit{3000};
  static constexpr std::chrono::milliseconds kSpeechReadyLimit{10000};
  static constexpr std::chrono::milliseconds kSpeechLimit{12000};

  SelfCheck(const Os& os, View& view) : os_(os), view_(view) {}

  // Any thread but the view thread; writes nothing but check.json's probe.
  CheckReport run(const CheckContext& context);
  // Shutdown: a check under way returns at once, what has not finished
  // reported as such.
  void stop() { shutdown_->stop(); }

 private:
  Os os_;
  View& view_;
  const std::shared_ptr<Shutdown> shutdown_ = std::make_shared<Shutdown>();  // ends every run's waits
};

}  // namespace vistrel
