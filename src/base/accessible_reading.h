// What UI Automation is asked, and what it answered: the OS layer fills it
// in, and the words spoken are made from it (src/core/reading_words.h).
#pragma once

#include <string>

namespace vistrel {

// What the reader asks UI Automation.
enum class AccessibleRead {
  kElement,    // the element at the point: its name and localised control type
  kText,       // the element at the point, and its text from the point on
  kSelection,  // the focused element's selected text
};

// What UI Automation answered. Every text is cut to the limit asked for;
// one that is missing is empty.
struct AccessibleReading {
  std::u16string name;
  std::u16string controlType;  // localised ("edit", "Schaltfläche")
  // ValuePattern's value; never a password box's.
  std::u16string value;
  // Text ranges (TextPattern) from the start of the word under the point to
  // the end of its paragraph, and to the end of its line.
  std::u16string paragraph;
  std::u16string line;
  std::u16string selection;  // each selected range, one after another
  bool found = false;        // an element answered
};

}  // namespace vistrel
