// The words the reader speaks, made from what UI Automation answered: the
// element under the pointer, the text there, the selection. Pure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "src/base/accessible_reading.h"

namespace vistrel {

// The most characters one reading speaks.
inline constexpr std::size_t kReadingLimit = 2000;
// What UI Automation is asked for: one UTF-16 unit more than is spoken, so
// a text cut short is known to be.
inline constexpr std::int32_t kReadingAskLimit = static_cast<std::int32_t>(kReadingLimit) + 1;

inline constexpr const char* kNoLabelUnderCursor = "No accessible label under cursor";
inline constexpr const char* kNoTextUnderPointer = "No text under the pointer";
inline constexpr const char* kNoTextSelected = "No text selected";
inline constexpr const char* kNotAnswering = "The program is not answering";

// Its name and localised control type ("Text Editor edit").
std::string elementWords(const AccessibleReading& reading);
// From the word under the pointer to the end of its paragraph; else of its
// line; else the element's value; else its name.
std::string textWords(const AccessibleReading& reading);
std::string selectionWords(const AccessibleReading& reading);

// The text as it is spoken: UTF-8 (a lone surrogate as U+FFFD), each run of
// white space one space, trimmed, at most `limit` characters; a text cut
// short ends at the end of a word where one ends in its last tenth.
std::string spokenText(std::u16string_view text, std::size_t limit = kReadingLimit);

}  // namespace vistrel
