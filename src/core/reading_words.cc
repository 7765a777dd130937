/*
 * Turns UI Automation's UTF-16 answers into UTF-8 to be spoken. The three functions for element,
 * text and selection pass their candidates through spokenText and fall back to a fixed sentence
 * when no words remain.
 */
#include "src/core/reading_words.h"

#include "src/base/utf8.h"

namespace vistrel {
namespace {

bool isSpace(char32_t c) {
  return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\f' || c == U'\v' || c == 0xA0 || c == 0x2028 ||
         c == 0x2029;
}

// The code point at text[i] and how many units it takes; a lone surrogate
// is U+FFFD.
char32_t codePointAt(std::u16string_view text, std::size_t i, std::size_t* units) {
  char16_t unit = text[i];
  *units = 1;
  if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
    *units = 2;
    // For example, 0xD83D followed by 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
  }
  if (unit >= 0xD800 && unit <= 0xDFFF) return 0xFFFD;
  return unit;
}

std::string firstSpoken(std::initializer_list<const std::u16string*> candidates, const char* none) {
  for (const std::u16string* text : candidates) {
    // Tests the cleaned text, so a candidate of nothing but white space gives way to the next.
    std::string words = spokenText(*text);
    if (!words.empty()) return words;
  }
  return none;
}

}  // namespace

std::string spokenText(std::u16string_view text, std::size_t limit) {
  std::string out;
  std::size_t characters = 0;
  std::size_t lastWordEnd = 0;  // out's size where the last word ended
  std::size_t lastWordEndCharacters = 0;
  bool pendingSpace = false;
  bool cut = false;
  for (std::size_t i = 0, units = 0; i < text.size(); i += units) {
    char32_t c = codePointAt(text, i, &units);
    if (isSpace(c)) {
      // A space is only noted here and written before the next character, which drops leading and
      // trailing white space.
      pendingSpace = !out.empty();
      continue;
    }
    if (pendingSpace) {
      lastWordEnd = out.size();
      lastWordEndCharacters = characters;
      // The space is worth adding only if a character also fits after it, so a cut text does not
      // end in a space.
      if (characters + 1 >= limit) {
        cut = true;
        break;
      }
      out += ' ';
      ++characters;
      pendingSpace = false;
    }
    if (characters >= limit) {
      cut = true;
      break;
    }
    appendUtf8(out, c);
    ++characters;
  }
  // With a limit of 2000, the text goes back to the last word end only if that lies at 1800
  // characters or later; otherwise the word stays cut.
  if (cut && lastWordEnd > 0 && lastWordEndCharacters >= limit - limit / 10) out.resize(lastWordEnd);
  return out;
}

std::string elementWords(const AccessibleReading& reading) {
  std::u16string both = reading.name + u" " + reading.controlType;
  std::string words = spokenText(both);
  return words.empty() ? kNoLabelUnderCursor : words;
}

std::string textWords(const AccessibleReading& reading) {
  return firstSpoken({&reading.paragraph, &reading.line, &reading.value, &reading.name}, kNoTextUnderPointer);
}

std::string selectionWords(const AccessibleReading& reading) {
  return firstSpoken({&reading.selection}, kNoTextSelected);
}

}  // namespace vistrel
