// The five vision filters, carried by the full-screen magnifier's colour matrix.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "src/base/win_types.h"

namespace vistrel {

inline constexpr std::array<std::string_view, 5> kFilterCycle = {"normal", "smartInvert", "yellowOnBlack", "amberNight",
                                                                 "grayscale"};

// The filter's matrix; the identity for "normal" and every unknown name. Pure.
magColorEffect colorMatrixFor(std::string_view name);

// The filter after this one in the cycle; "normal" after the last and after
// any name not in it. Pure.
std::string nextFilter(std::string_view current);

}  // namespace vistrel
