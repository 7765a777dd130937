/*
 * Stamps each event with the time, opens the log at the first write and moves it aside before a
 * line would overfill it. write() and flush() share the open file under mutex_.
 */
#include "src/app/settings/diagnostic_log.h"

#include <chrono>

#include "src/base/padded_digits.h"
#include "src/core/settings_codec.h"

namespace vistrel {

std::string utcStamp(long long secondsSinceEpoch) {
  using namespace std::chrono;
  sys_seconds time{seconds(secondsSinceEpoch)};
  // floor() goes to the earlier day even before 1970, so the clock part is never negative: -1
  // gives 1969-12-31T23:59:59Z.
  sys_days day = floor<days>(time);
  year_month_day date{day};
  hh_mm_ss clock{time - day};
  auto two = [](long long value) { return paddedDecimal(static_cast<unsigned long long>(value), 2); };
  return paddedDecimal(static_cast<unsigned long long>(static_cast<int>(date.year())), 4) + "-" +
         two(static_cast<unsigned>(date.month())) + "-" + two(static_cast<unsigned>(date.day())) + "T" +
         two(clock.hours().count()) + ":" + two(clock.minutes().count()) + ":" + two(clock.seconds().count()) + "Z ";
}

AppendFile* DiagnosticLog::file() {
  if (!opened_) {
    // Set before the attempt: an open that yields no file is not tried again, and later lines are
    // dropped.
    opened_ = true;
    std::string log = path();
    system_.createDirectories(parentDirectory(log, system_.pathSeparator()));
    system_.removeStaleTemporaries(log);
    file_ = system_.openForAppend(log);
  }
  return file_.get();
}

void DiagnosticLog::write(const std::string& event) {
  long long now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  std::string line = utcStamp(now) + event + "\n";
  MutexLock lock(mutex_);
  AppendFile* log = file();
  // An empty log is not moved, so a line longer than the limit is still written; a log that would
  // end at exactly kMaxBytes stays too.
  if (log && log->size() > 0 && log->size() + line.size() > kMaxBytes) log->moveAsideTo(path() + ".1");
  if (log) log->append(line);
}

void DiagnosticLog::flush() {
  MutexLock lock(mutex_);
  if (file_) file_->flush();
}

}  // namespace vistrel
