// Reading aloud what is on the screen: the element under the pointer (its
// name and type), the text under the pointer, the selected text; and
// stopping. Asked of UI Automation through the reader, spoken by Speech.
// Each command is an explicit request: spoken whether or not spoken cues
// are on. The words read are never logged.
#pragma once

#include "src/app/speech/reader.h"
#include "src/app/speech/speech.h"
#include "src/os/desktop.h"

namespace vistrel {

class Reading {
 public:
  Reading(Desktop& desktop, Speech& speech, std::chrono::milliseconds answerLimit = Reader::kAnswerLimit)
      : desktop_(desktop), speech_(speech), reader_(desktop, answerLimit) {}

  // Each waits at most the answer limit for UI Automation, then hands
  // the words to Speech. Any thread but the window thread.
  void speakUnderCursor();
  void readTextUnderPointer();
  void readSelection();
  // Returns at once.
  void stop() { speech_.stopSpeaking(); }
  // Shutdown: a reading under way ends at once, saying nothing.
  void shutdown() { reader_.stop(); }

 private:
  void read(AccessibleRead what);

  Desktop& desktop_;
  Speech& speech_;
  Reader reader_;
};

}  // namespace vistrel
