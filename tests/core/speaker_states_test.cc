/*
 * Checks nextSpeakerStep, a function from a state and an event to the next state and the action to
 * carry out. The expected steps stand in kTable. One test compares each row with the function, the
 * next walks the pairs that have no row, and the last compares the steps with speakerThreadRuns,
 * to show that the thread's life follows from the states. The tests share only constant tables, so
 * their order does not matter.
 */
#include "src/core/speaker_states.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vistrel {
namespace {

using State = SpeakerState;
using Event = SpeakerEvent;
using Action = SpeakerAction;

// Names a state for failure messages. The switch has no default, so a compiler that warns about
// unhandled enumerators points here when a state is added; the return after it serves values
// outside the enum.
const char* nameOf(State state) {
  switch (state) {
    case State::kNone: return "none";
    case State::kStarting: return "starting";
    case State::kReady: return "ready";
    case State::kWriting: return "writing";
    case State::kStuck: return "stuck";
    case State::kPerCue: return "per-cue";
    case State::kBlocked: return "blocked";
    case State::kStopped: return "stopped";
  }
  return "?";
}

const char* nameOf(Event event) {
  switch (event) {
    case Event::kCue: return "cue";
    case Event::kCutShort: return "cut short";
    case Event::kWarmUp: return "warm up";
    case Event::kClose: return "close";
    case Event::kShutdown: return "shutdown";
    case Event::kSpeakerReady: return "speaker ready";
    case Event::kSpeakerNotReady: return "speaker not ready";
    case Event::kSpeakerRefused: return "speaker refused";
    case Event::kTaken: return "taken";
    case Event::kCloseTaken: return "close taken";
    case Event::kIdle: return "idle";
    case Event::kWritten: return "written";
    case Event::kWriteFailed: return "write failed";
  }
  return "?";
}

// The tests walk this list and kEvents instead of the enums. A new state or event has to be added
// by hand, otherwise its pairs are never tried and no test fails for it.
const std::vector<State> kStates = {State::kNone,  State::kStarting, State::kReady,   State::kWriting,
                                    State::kStuck, State::kPerCue,   State::kBlocked, State::kStopped};
const std::vector<Event> kEvents = {
    Event::kCue,          Event::kCutShort,        Event::kWarmUp,         Event::kClose, Event::kShutdown,
    Event::kSpeakerReady, Event::kSpeakerNotReady, Event::kSpeakerRefused, Event::kTaken, Event::kCloseTaken,
    Event::kIdle,         Event::kWritten,         Event::kWriteFailed};

// One expected step: in `state`, `event` leads to `next` and asks for `action`. A pair should have
// one row only, since two rows that disagree cannot both pass.
struct Row {
  State state;
  Event event;
  State next;
  Action action;
};

// Every step that changes the state or asks for something; any other pair
// is covered by the test that follows.
const std::vector<Row> kTable = {
    // No speaker: a cue or a warm-up starts one; nothing to cut short or close.
    {State::kNone, Event::kCue, State::kStarting, Action::kStartSpeaker},
    {State::kNone, Event::kWarmUp, State::kStarting, Action::kStartSpeaker},
    {State::kNone, Event::kShutdown, State::kStopped, Action::kNothing},
    // Starting: the newest request waits.
    {State::kStarting, Event::kCue, State::kStarting, Action::kQueue},
    {State::kStarting, Event::kCutShort, State::kStarting, Action::kQueue},
    {State::kStarting, Event::kClose, State::kStarting, Action::kQueue},
    {State::kStarting, Event::kSpeakerReady, State::kReady, Action::kAwait},
    {State::kStarting, Event::kSpeakerNotReady, State::kPerCue, Action::kFallBack},
    {State::kStarting, Event::kSpeakerRefused, State::kBlocked, Action::kBlock},
    {State::kStarting, Event::kShutdown, State::kStopped, Action::kNothing},
    // Ready.
    {State::kReady, Event::kCue, State::kReady, Action::kQueue},
    {State::kReady, Event::kCutShort, State::kReady, Action::kQueue},
    {State::kReady, Event::kClose, State::kReady, Action::kQueue},
    {State::kReady, Event::kTaken, State::kWriting, Action::kWrite},
    {State::kReady, Event::kCloseTaken, State::kNone, Action::kEnd},
    {State::kReady, Event::kIdle, State::kNone, Action::kEnd},
    {State::kReady, Event::kShutdown, State::kStopped, Action::kTerminate},  // it might never read its end
    // Writing.
    {State::kWriting, Event::kCue, State::kWriting, Action::kQueue},
    {State::kWriting, Event::kCutShort, State::kWriting, Action::kQueue},
    {State::kWriting, Event::kClose, State::kWriting, Action::kQueue},
    {State::kWriting, Event::kWritten, State::kReady, Action::kAwait},
    {State::kWriting, Event::kWriteFailed, State::kStuck, Action::kRestart},
    {State::kWriting, Event::kShutdown, State::kStopped, Action::kTerminate},
    // Stuck: a second speaker for the same request, once.
    {State::kStuck, Event::kCue, State::kStuck, Action::kQueue},
    {State::kStuck, Event::kCutShort, State::kStuck, Action::kQueue},
    {State::kStuck, Event::kClose, State::kStuck, Action::kQueue},
    {State::kStuck, Event::kSpeakerReady, State::kStuck, Action::kWrite},
    {State::kStuck, Event::kSpeakerNotReady, State::kPerCue, Action::kFallBack},
    {State::kStuck, Event::kSpeakerRefused, State::kBlocked, Action::kBlock},
    {State::kStuck, Event::kWritten, State::kReady, Action::kAwait},
    {State::kStuck, Event::kWriteFailed, State::kStarting, Action::kServeByItselfAndRestart},
    {State::kStuck, Event::kShutdown, State::kStopped, Action::kTerminate},
    // Each cue a PowerShell of its own, which nothing cuts short.
    {State::kPerCue, Event::kCue, State::kPerCue, Action::kServeByItself},
    {State::kPerCue, Event::kShutdown, State::kStopped, Action::kNothing},
    // Blocked: nothing is spoken.
    {State::kBlocked, Event::kShutdown, State::kStopped, Action::kNothing},
    // Stopped: the speaker thread ends whatever it reports; callers are not heard.
    {State::kStopped, Event::kSpeakerReady, State::kStopped, Action::kEnd},
    {State::kStopped, Event::kSpeakerNotReady, State::kStopped, Action::kEnd},
    {State::kStopped, Event::kSpeakerRefused, State::kStopped, Action::kEnd},
    {State::kStopped, Event::kTaken, State::kStopped, Action::kEnd},
    {State::kStopped, Event::kCloseTaken, State::kStopped, Action::kEnd},
    {State::kStopped, Event::kIdle, State::kStopped, Action::kEnd},
    {State::kStopped, Event::kWritten, State::kStopped, Action::kEnd},
    {State::kStopped, Event::kWriteFailed, State::kStopped, Action::kEnd},
    {State::kStopped, Event::kShutdown, State::kStopped, Action::kNothing},
};

TEST(SpeakerStates, EachStepOfTheTable) {
  for (const Row& row : kTable) {
    // The state and the action are compared together, so a step that reaches the right state with
    // the wrong action fails too.
    EXPECT_EQ(nextSpeakerStep(row.state, row.event), (SpeakerStep{row.next, row.action}))
        << nameOf(row.state) << " + " << nameOf(row.event);
  }
}

// Eight states and thirteen events make 104 pairs, of which kTable lists 44; the other 60 must
// keep their state and ask for nothing. A transition added to nextSpeakerStep without a row in the
// table therefore fails here.
TEST(SpeakerStates, AnythingElseChangesNothing) {
  for (State state : kStates) {
    for (Event event : kEvents) {
      bool listed = false;
      // A plain search through the table for each pair is enough at this size, and needs no
      // ordering or hash for the enums.
      for (const Row& row : kTable) listed = listed || (row.state == state && row.event == event);
      if (listed) continue;
      EXPECT_EQ(nextSpeakerStep(state, event), (SpeakerStep{state, Action::kNothing}))
          << nameOf(state) << " + " << nameOf(event);
    }
  }
}

// The speaker thread ends exactly when its step leaves a state it does not
// live in, and a caller starts it exactly when the step leaves one it does.
TEST(SpeakerStates, TheSpeakerThreadLivesInTheStatesThatNeedIt) {
  for (State state : kStates) {
    for (Event event : kEvents) {
      SpeakerStep step = nextSpeakerStep(state, event);
      // Steps that ask for nothing are passed over, among them a shutdown in kNone, where no
      // thread is there to end.
      if (step.action == Action::kNothing) continue;
      // These are the actions with which the thread ends itself. kTerminate is not one of them: a
      // shutdown in kReady moves to kStopped with kTerminate, and the next report, such as kIdle,
      // is then answered with kEnd.
      bool ends = step.action == Action::kEnd || step.action == Action::kFallBack || step.action == Action::kBlock;
      bool wasRunning = speakerThreadRuns(state);
      bool runs = speakerThreadRuns(step.state);
      std::string where = std::string(nameOf(state)) + " + " + nameOf(event);
      // An ending action may not lead to a state that counts on a running thread. When kStarting
      // meets kSpeakerNotReady, for example, kFallBack goes to kPerCue, which has to be a state
      // without one.
      EXPECT_TRUE(!ends || !runs) << where;
      // The reverse: leaving the states with a thread takes an ending action. Shutdown is excepted
      // because it moves to kStopped at once, while the thread gets its kEnd only with its next
      // report.
      EXPECT_TRUE(!wasRunning || runs || ends || event == Event::kShutdown) << where;
      // Holds in both directions, so a thread is neither missing nor started twice. A cue in kNone
      // enters kStarting with kStartSpeaker, but a failed write in kStuck enters the same state
      // with kServeByItselfAndRestart, since the thread is already running there.
      EXPECT_EQ(!wasRunning && runs, step.action == Action::kStartSpeaker) << where;
    }
  }
}

}  // namespace
}  // namespace vistrel
