// What people read and hear for the stored names: one name for each filter
// and engine, the same on the page, in the tray, in the cues and in
// the guide. Files and the API keep the stored names. Pure.
#pragma once

#include <string>
#include <string_view>

#include "src/core/choices.h"

namespace vistrel {

// Lower case, to sit inside a sentence ("Filter: yellow on black"); an
// unknown stored name is given as it stands.
std::string filterDisplayName(const FilterChoice& filter);
std::string engineDisplayName(const EngineChoice& engine);
// The zoom with one decimal (2.5), or two where a quarter step needs them
// (1.25): the text never shows a zoom it does not have.
std::string zoomNumber(double zoom);
// The name with its first letter in capitals, for a button or a menu item.
std::string capitalized(std::string_view name);

}  // namespace vistrel
