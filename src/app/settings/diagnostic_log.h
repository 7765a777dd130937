// vistrel.log beside the settings file: one line for each event worth
// knowing when something fails on a user's machine, a UTC time first. It
// never holds spoken or typed text or window titles. At most kMaxBytes; the
// older lines are kept in vistrel.log.1 (one file). Each line is one
// append to the open file, never a rewrite; the disk is flushed only at
// start, stop and after a crash (flush()). Any thread; failures to write
// are ignored.
#pragma once

#include <memory>
#include <string>

#include "src/app/settings/settings_store.h"
#include "src/base/mutex.h"
#include "src/os/system.h"

namespace vistrel {

class DiagnosticLog {
 public:
  static constexpr std::size_t kMaxBytes = 1024 * 1024;

  DiagnosticLog(System& system, SettingsStore& settings) : system_(system), settings_(settings) {}

  void write(const std::string& event) EXCLUDES(mutex_);
  // Pushes the lines written so far to the disk.
  void flush() EXCLUDES(mutex_);
  std::string path() { return settings_.pathBesideConfig("vistrel.log"); }

 private:
  // The log open for appending, opened (with its folder made, and the
  // temporaries of older programs' saves removed) at the first write.
  AppendFile* file() REQUIRES(mutex_);

  System& system_;
  SettingsStore& settings_;
  Mutex mutex_;  // one writer at a time, so lines never interleave
  std::unique_ptr<AppendFile> file_ GUARDED_BY(mutex_);
  bool opened_ GUARDED_BY(mutex_) = false;
};

// "2026-12-15T16:42:05Z " for a time in seconds since 1970. Pure.
std::string utcStamp(long long secondsSinceEpoch);

}  // namespace vistrel
