#include "src/core/speaker_states.h"

namespace vistrel {

namespace {

using State = SpeakerState;
using Event = SpeakerEvent;
using Action = SpeakerAction;

bool fromCaller(Event event) {
  return event == Event::kCue || event == Event::kCutShort || event == Event::kWarmUp || event == Event::kClose ||
         event == Event::kShutdown;
}

SpeakerStep callerStep(State state, Event event) {
  switch (state) {
    case State::kNone:
      // Nothing runs that could be cut short or closed.
      if (event == Event::kCue || event == Event::kWarmUp) return {State::kStarting, Action::kStartSpeaker};
      break;
    case State::kStarting:
    case State::kReady:
    case State::kWriting:
    case State::kStuck:
      if (event != Event::kWarmUp) return {state, Action::kQueue};
      break;
    case State::kPerCue:
      // A PowerShell of its own cannot be cut short.
      if (event == Event::kCue) return {state, Action::kServeByItself};
      break;
    case State::kBlocked:
    case State::kStopped: break;
  }
  return {state, Action::kNothing};
}

// How a start ends, in kStarting or kStuck.
SpeakerStep afterStart(State state, Event event) {
  switch (event) {
    case Event::kSpeakerReady: return {State::kReady, Action::kAwait};
    case Event::kSpeakerNotReady: return {State::kPerCue, Action::kFallBack};
    case Event::kSpeakerRefused: return {State::kBlocked, Action::kBlock};
    default: return {state, Action::kNothing};
  }
}

SpeakerStep speakerThreadStep(State state, Event event) {
  switch (state) {
    case State::kStarting: return afterStart(state, event);
    case State::kReady:
      if (event == Event::kTaken) return {State::kWriting, Action::kWrite};
      if (event == Event::kCloseTaken || event == Event::kIdle) return {State::kNone, Action::kEnd};
      break;
    case State::kWriting:
      if (event == Event::kWritten) return {State::kReady, Action::kAwait};
      if (event == Event::kWriteFailed) return {State::kStuck, Action::kRestart};
      break;
    case State::kStuck:
      // Once more only: where the second speaker does not read either, the
      // request goes by itself and a third speaker waits for the next ones.
      if (event == Event::kSpeakerReady) return {State::kStuck, Action::kWrite};
      if (event == Event::kWritten) return {State::kReady, Action::kAwait};
      if (event == Event::kWriteFailed) return {State::kStarting, Action::kServeByItselfAndRestart};
      return afterStart(state, event);
    case State::kStopped: return {state, Action::kEnd};
    default: break;
  }
  return {state, Action::kNothing};
}

}  // namespace

bool speakerThreadRuns(SpeakerState state) {
  return state == State::kStarting || state == State::kReady || state == State::kWriting || state == State::kStuck;
}

SpeakerStep nextSpeakerStep(SpeakerState state, SpeakerEvent event) {
  if (event == Event::kShutdown) {
    // A speaker being written to may never read: only ending it frees the
    // writer. A ready one that does not read would outlive the program:
    // whatever runs is ended. (One still starting is ended by the thread
    // that gives up on it.)
    bool running = state == State::kReady || state == State::kWriting || state == State::kStuck;
    return {State::kStopped, running ? Action::kTerminate : Action::kNothing};
  }
  return fromCaller(event) ? callerStep(state, event) : speakerThreadStep(state, event);
}

}  // namespace vistrel
