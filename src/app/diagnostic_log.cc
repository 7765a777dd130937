#include "src/app/diagnostic_log.h"

#include <chrono>
#include <cstdio>

#include "src/core/settings_codec.h"

namespace vistrel {

std::string utcStamp(long long secondsSinceEpoch) {
  using namespace std::chrono;
  sys_seconds time{seconds(secondsSinceEpoch)};
  sys_days day = floor<days>(time);
  year_month_day date{day};
  hh_mm_ss clock{time - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return text;
}

void DiagnosticLog::write(const std::string& event) {
  long long now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  std::string line = utcStamp(now) + event + "\n";
  std::string file = path();
  MutexLock lock(mutex_);
  system_.createDirectories(parentDirectory(file, system_.pathSeparator()));
  std::string text;
  if (!system_.readFile(file, &text)) text.clear();
  if (text.size() + line.size() > kMaxBytes) {
    system_.replaceFileAtomically(file + ".1", text);
    text.clear();
  }
  system_.replaceFileAtomically(file, text + line);
}

}  // namespace vistrel
