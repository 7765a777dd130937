// UI Automation as the simulated desktop answers it: elements stacked on the
// screen, each with a name, a localised control type, a value, text and a
// selection. Text is laid out from an element's top-left corner in lines
// kLineHeight pixels high and characters kCharWidth pixels wide, so a test
// points at a word by its line and column. Not thread-safe: the desktop's
// lock guards it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "src/base/win_types.h"
#include "src/os/desktop.h"

namespace vistrel {

struct SimAccessibleElement {
  rect bounds;
  std::u16string name;
  std::u16string controlType;
  std::optional<std::u16string> value;  // a ValuePattern
  bool password = false;
  // A TextPattern: its paragraphs, each of one line or more (a line keeps
  // the space it wrapped at); none: no TextPattern.
  std::vector<std::vector<std::u16string>> paragraphs;
  std::u16string selection;
  bool focused = false;
  // Its provider fails every request (UIA_E_ELEMENTNOTAVAILABLE, say).
  bool fails = false;
};

class SimUiAutomation {
 public:
  static constexpr std::int32_t kLineHeight = 20;
  static constexpr std::int32_t kCharWidth = 10;

  // On top of those added before.
  void add(SimAccessibleElement element) { elements_.push_back(std::move(element)); }
  void clear() { elements_.clear(); }

  bool hasElementAt(point at) const { return elementAt(at) != nullptr; }
  // As Desktop::readAccessible answers.
  bool read(AccessibleRead what, point at, std::int32_t limit, AccessibleReading* reading) const;

 private:
  const SimAccessibleElement* elementAt(point at) const;
  const SimAccessibleElement* focused() const;

  std::vector<SimAccessibleElement> elements_;
};

}  // namespace vistrel
