// The shell's own top-level windows, which are never a stage's target: the
// desktop behind every window (the Shell's desktop window that
// GetShellWindow returns, class "Progman", and the "WorkerW" windows that
// draw its wallpaper) and the taskbars ("Shell_TrayWnd" on the primary
// monitor, "Shell_SecondaryTrayWnd" on the others). Microsoft documents
// GetShellWindow but not these class names; they are the ones Explorer has
// used since Windows 7. Pure.
#pragma once

#include <array>
#include <string_view>

namespace vistrel {

inline bool isShellWindowClass(std::u16string_view className) {
  constexpr std::array<std::u16string_view, 4> kShellClasses = {u"Progman", u"WorkerW", u"Shell_TrayWnd",
                                                                u"Shell_SecondaryTrayWnd"};
  for (std::u16string_view shell : kShellClasses)
    if (className == shell) return true;
  return false;
}

}  // namespace vistrel
