/*
 * Answers accessibility reads from a list of simulated elements held in the order they were added.
 * A read first picks one element, by focus for a selection and by screen point otherwise, then
 * copies its fields into the caller's reading, each cut to the limit. Text under the point is
 * found by arithmetic on fixed line and character sizes.
 */
#include "src/os/sim/sim_ui_automation.h"

#include <algorithm>

namespace vistrel {
namespace {

// Right and bottom edges are outside, so of two adjoining elements only one holds a point on their
// shared edge.
bool inside(const rect& r, point p) { return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom; }

std::u16string cut(std::u16string text, std::int32_t limit) {
  if (text.size() > static_cast<std::size_t>(std::max(limit, 0))) text.resize(static_cast<std::size_t>(limit));
  return text;
}

// RangeFromPoint, then ExpandToEnclosingUnit(TextUnit_Word): a point
// beyond the text gives the nearest place in it ("ITextProvider::
// RangeFromPoint": the range nearest the point).
void readText(const SimAccessibleElement& element, point at, std::int32_t limit, AccessibleReading* reading) {
  std::int32_t row = std::max(0, (at.Y - element.bounds.Top) / SimUiAutomation::kLineHeight);
  std::int32_t column = std::max(0, (at.X - element.bounds.Left) / SimUiAutomation::kCharWidth);
  std::int32_t rowsBefore = 0;
  for (std::size_t p = 0; p < element.paragraphs.size(); ++p) {
    const auto& lines = element.paragraphs[p];
    bool last = p + 1 == element.paragraphs.size();
    if (row >= rowsBefore + static_cast<std::int32_t>(lines.size()) && !last) {
      rowsBefore += static_cast<std::int32_t>(lines.size());
      continue;
    }
    std::size_t lineIndex = std::min<std::size_t>(static_cast<std::size_t>(row - rowsBefore), lines.size() - 1);
    const std::u16string& line = lines[lineIndex];
    // In "one two", column 5 steps back to 4 and reads "two"; column 3, the space, steps back to
    // 0.
    std::size_t start = std::min<std::size_t>(static_cast<std::size_t>(column), line.size());
    while (start > 0 && line[start - 1] != u' ') --start;  // the word's start
    std::u16string paragraph = line.substr(start);
    for (std::size_t next = lineIndex + 1; next < lines.size(); ++next) paragraph += lines[next];
    reading->line = cut(line.substr(start), limit);
    reading->paragraph = cut(paragraph, limit);
    return;
  }
}

}  // namespace

const SimAccessibleElement* SimUiAutomation::elementAt(point at) const {
  // Backwards, because the element added last lies on top.
  for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
    if (inside(it->bounds, at)) return &*it;
  }
  return nullptr;
}

const SimAccessibleElement* SimUiAutomation::focused() const {
  for (const SimAccessibleElement& element : elements_) {
    if (element.focused) return &element;
  }
  return nullptr;
}

bool SimUiAutomation::read(AccessibleRead what, point at, std::int32_t limit, AccessibleReading* reading) const {
  const SimAccessibleElement* element = what == AccessibleRead::kSelection ? focused() : elementAt(at);
  // A failing element still hides those beneath it, and the reading stays untouched.
  if (!element || element->fails) return false;
  reading->found = true;
  reading->name = cut(element->name, limit);
  reading->controlType = cut(element->controlType, limit);
  if (what == AccessibleRead::kElement) return true;
  if (what == AccessibleRead::kSelection) {
    if (!element->password) reading->selection = cut(element->selection, limit);
    return true;
  }
  // A password element gives its name and control type, but neither value nor text.
  if (element->password) return true;
  if (element->value) reading->value = cut(*element->value, limit);
  if (!element->paragraphs.empty()) readText(*element, at, limit, reading);
  return true;
}

}  // namespace vistrel
