#include "src/app/speech/reading.h"

#include "src/core/reading_words.h"

namespace vistrel {

void Reading::speakUnderCursor() { read(AccessibleRead::kElement); }
void Reading::readTextUnderPointer() { read(AccessibleRead::kText); }
void Reading::readSelection() { read(AccessibleRead::kSelection); }

void Reading::read(AccessibleRead what) {
  point at;
  desktop_.GetCursorPos(&at);  // a failed read leaves 0, 0
  Reader::Answer answer = reader_.read(what, at, kReadingAskLimit);
  switch (answer.outcome) {
    case Reader::Outcome::kReplaced: return;  // the newer question speaks
    case Reader::Outcome::kStopped: return;
    case Reader::Outcome::kNotAnswering: speech_.speakAsync(kNotAnswering); return;
    case Reader::Outcome::kAnswered: break;
  }
  // An element that did not answer reads as one with nothing to say.
  const AccessibleReading& reading = answer.reading;
  switch (what) {
    case AccessibleRead::kElement: speech_.speakAsync(elementWords(reading)); return;
    case AccessibleRead::kText: speech_.speakAsync(textWords(reading)); return;
    case AccessibleRead::kSelection: speech_.speakAsync(selectionWords(reading)); return;
  }
}

}  // namespace vistrel
