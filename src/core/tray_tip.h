// What the tray icon's tip says once the program runs: what is on stage
// first, then what the check found. The tip holds 127 characters
// ("NOTIFYICONDATAW": szTip is 128 with its terminating null), and a tip cut
// mid-word ("...Nothing on stag") says nothing; what does not fit is cut at
// a word and marked.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vistrel {

inline constexpr std::size_t kTrayTipLimit = 127;

// The stage sentence, then the problem, within `room` characters.
std::string trayTipText(std::string_view stage, std::string_view problem, std::size_t room);

}  // namespace vistrel
