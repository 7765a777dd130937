// The five vision filters, carried by the full-screen magnifier's colour matrix.
#pragma once

#include <string>
#include <string_view>

#include "src/base/win_types.h"
#include "src/core/choices.h"

namespace vistrel {

// The filter's matrix; the identity for "normal" and every unknown name. Pure.
magColorEffect colorMatrixFor(const FilterChoice& filter);

// The filter after this one in the cycle (the order of Filter); "normal"
// after the last and after any name not in it. Pure.
Filter nextFilter(const FilterChoice& current);

}  // namespace vistrel
