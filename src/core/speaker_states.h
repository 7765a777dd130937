// The way the program speaks, as one state: the resident speaker's life,
// the per-cue fallback where no speaker can be had, and nothing at all under
// a script policy that blocks speech. Pure: src/app/speech/speech.h holds
// the state under its lock, tells it every event, and does what it is told.
#pragma once

namespace vistrel {

enum class SpeakerState {
  kNone,      // no speaker runs: the next request starts one
  kStarting,  // a speaker is starting: what is asked meanwhile waits, the newest only
  kReady,     // a speaker waits for requests, a new voice or its idle limit
  kWriting,   // a request is being written to it, for a bounded time
  kStuck,     // it stopped reading and was ended: another takes the same request, once
  kPerCue,    // no speaker could be had: each cue is a PowerShell of its own
  kBlocked,   // the script policy lets no speech run: nothing is spoken
  kStopped,   // shutdown: nothing more is taken
};

enum class SpeakerEvent {
  // From callers, on any thread.
  kCue,       // a text to speak
  kCutShort,  // stop what is being said
  kWarmUp,    // start the speaker ahead of the first cue
  kClose,     // spoken cues were switched off
  kShutdown,
  // From the speaker thread, as it happens.
  kSpeakerReady,     // the speaker said it is ready
  kSpeakerNotReady,  // it could not start, or was not ready in time
  kSpeakerRefused,   // the script policy blocks it
  kTaken,            // a request or a new voice was taken to be written
  kCloseTaken,       // the close was taken
  kIdle,             // nothing was asked within the idle limit
  kWritten,
  kWriteFailed,  // the speaker died, or did not read within the limit
};

enum class SpeakerAction {
  kNothing,
  // For callers.
  kStartSpeaker,   // (also the thread's first step) a thread starts a speaker; the request waits for it
  kQueue,          // the request waits for the speaker thread, replacing what waited
  kServeByItself,  // the cue is a PowerShell of its own
  kTerminate,      // end the speaker at shutdown, so a write waiting on it fails at once
  // For the speaker thread.
  kAwait,                    // wait for a request, a new voice or the idle limit
  kWrite,                    // write the request taken, the voice first when it is not the speaker's
  kRestart,                  // end the speaker that stopped reading, start another for the same request
  kServeByItselfAndRestart,  // the request goes by itself; end that speaker too, and start another
  kEnd,                      // close the speaker's input (it finishes what it says) and end the thread
  kFallBack,                 // say why, once; the newest request goes by itself; end the thread
  kBlock,                    // drop what waits, tell the person once; end the thread
};

struct SpeakerStep {
  SpeakerState state;
  SpeakerAction action;
  friend bool operator==(const SpeakerStep&, const SpeakerStep&) = default;
};

// The state the event leads to, and what to do. An event a state does not
// expect changes nothing.
SpeakerStep nextSpeakerStep(SpeakerState state, SpeakerEvent event);

// Whether the speaker thread lives in this state (in kStopped it is ending).
bool speakerThreadRuns(SpeakerState state);

}  // namespace vistrel
