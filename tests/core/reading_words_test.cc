/*
 * Checks how UTF-16 text read from the screen becomes the words to speak. An AccessibleReading
 * goes through textWords, elementWords or selectionWords, which pick or join its fields and fall
 * back to a fixed phrase when those hold nothing. Runs of white space become one space and the
 * ends are trimmed. spokenText shows the last step by itself: the change to UTF-8 and the cut to a
 * limit.
 */
#include "src/core/reading_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vistrel {
namespace {

TEST(ReadingWords, TextFallsBackFromParagraphToLineToValueToName) {
  struct Case {
    std::u16string paragraph, line, value, name;
    const char* words;
  };
  // A field of nothing but white space counts as empty: the paragraph " \r\n" gives way to the
  // line, and the value "\t" to the name.
  for (const Case& c : std::vector<Case>{
           {u"quick brown fox\r\njumps.", u"quick brown fox", u"v", u"n", "quick brown fox jumps."},
           {u" \r\n", u"quick brown", u"v", u"n", "quick brown"},
           {u"", u"", u"C:\\Users", u"Address", "C:\\Users"},
           {u"", u"", u"\t", u"Save", "Save"},
           {u"", u"", u"", u" ", kNoTextUnderPointer},
       }) {
    AccessibleReading reading;
    reading.paragraph = c.paragraph;
    reading.line = c.line;
    reading.value = c.value;
    reading.name = c.name;
    EXPECT_EQ(textWords(reading), c.words) << c.words;
  }
}

TEST(ReadingWords, ElementAndSelection) {
  // One reading is filled in step by step, so later checks rest on the fields set before them.
  AccessibleReading reading;
  EXPECT_EQ(elementWords(reading), kNoLabelUnderCursor);
  EXPECT_EQ(selectionWords(reading), kNoTextSelected);
  reading.controlType = u"button";
  EXPECT_EQ(elementWords(reading), "button");
  reading.name = u" Text Editor ";
  reading.controlType = u"edit";
  EXPECT_EQ(elementWords(reading), "Text Editor edit");
  reading.selection = u"two\nlines";
  EXPECT_EQ(selectionWords(reading), "two lines");
}

TEST(ReadingWords, SpokenTextIsUtf8OnOneLineAndCutAtAWord) {
  EXPECT_EQ(spokenText(u"Gr\u00FC\u00DFe \U0001F50A"),
            "Gr\xC3\xBC\xC3\x9F"
            "e \xF0\x9F\x94\x8A");
  // A lone surrogate, such as a cut pair, is U+FFFD.
  EXPECT_EQ(spokenText(std::u16string(u"a") + char16_t(0xD83D)), "a\xEF\xBF\xBD");
  // The no-break space and the paragraph separator count as white space, like the tab and the line
  // end.
  EXPECT_EQ(spokenText(u"\u00A0 a \t\u2029 b \r\n"), "a b");
  EXPECT_EQ(spokenText(u"abcdef", 4), "abcd");  // no word ends near the cut
  // The first 20 characters end in " a", inside the second word, so the cut goes back to the 18
  // digits before the space.
  EXPECT_EQ(spokenText(u"012345678901234567 abcdef", 20), "012345678901234567") << "back to the end of the word";
  std::u16string words;
  while (words.size() < 5000) words += u"word ";
  std::string spoken = spokenText(words);
  EXPECT_LE(spoken.size(), kReadingLimit);
  // Each repeat is five bytes, so dropping a broken word and the space before it costs at most
  // five.
  EXPECT_GE(spoken.size(), kReadingLimit - 5);
  EXPECT_EQ(spoken.substr(spoken.size() - 4), "word");
}

}  // namespace
}  // namespace vistrel
