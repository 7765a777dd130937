// The window class of "Check this PC"'s own window. A stage never takes a
// window of this class, whichever Vistrel made it: the check stages and
// reads its window itself, and a stage of it (or a magnified view under
// it, as it stays on top) would outlive the window by moments. Pure.
#pragma once

#include <string_view>

namespace vistrel {

inline constexpr std::u16string_view kCheckWindowClass = u"VistrelCheckWindow";

}  // namespace vistrel
