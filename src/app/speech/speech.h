// The speech wing (src/app/speech/): spoken cues and reading aloud. It owns
// the resident speaker and its thread, and the reader's threads that ask UI
// Automation what is on screen (reader.h, also used by "Check this PC").
// It calls the os interfaces and core's pure speech and reading words, and
// nothing else in the program.
//
// Everything the program says: spoken cues and what the reader reads
// (src/app/speech/reading.h). Every call returns at once and may be made from any
// thread.
//
// They are spoken by one resident speaker: a hidden PowerShell started at
// the first request (or at start-up with spoken cues on) that loads the
// speech assemblies once and takes one request a line on its standard input
// (src/core/speech_text.h), each new request cutting short the one being
// spoken, so voices never overlap or come out of order. Its one thread
// writes the requests; when several wait (while the speaker starts), only
// the newest is spoken. A stop request cuts short what is being said. The
// voice people chose (rate, volume, name) is sent to the speaker when it
// changes and whenever a speaker starts. The speaker tells which voices are
// installed as it starts. It is restarted at the next request if it died, and
// ends when its input is closed: after kSpeakerIdleLimit without a request,
// and when spoken cues are switched off. When the program ends, the speaker
// is ended at once (one that does not read its input would outlive it).
//
// A write to the speaker never waits more than kWriteLimit: a speaker that
// stops reading is ended and started again once, and shutdown ends one that
// is being written to, so nothing waits on the pipe. Nothing the speaker
// writes holds the program: its lines are read in slices with a deadline
// and a bounded buffer (ChildProcess::readLine), and one given up on while
// it starts is ended.
//
// Where the computer's script policy blocks PowerShell's speech (a language
// mode other than FullLanguage, told by the speaker's first line or its
// error), nothing is spoken for the rest of the run: a PowerShell of its own
// for each cue would fail the same way.
//
// Where the speaker cannot start or is not ready within kSpeakerReadyLimit,
// each request is served by a PowerShell of its own, the text only in its
// VL_SAY environment variable (and the voice in VL_RATE, VL_VOLUME and
// VL_VOICE), one at a time: while one speaks, only the newest request
// waits, and none starts after shutdown; such a cue cannot be cut short.
// The reason is logged once. What is spoken is never logged.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "src/app/speech/reader.h"  // part of the wing's face
#include "src/base/mutex.h"
#include "src/base/on_demand_pool.h"
#include "src/core/speaker_states.h"
#include "src/core/speech_text.h"
#include "src/os/system.h"

namespace vistrel {

class Speech {
 public:
  static constexpr std::chrono::minutes kSpeakerIdleLimit{5};
  static constexpr std::chrono::seconds kSpeakerReadyLimit{10};
  static constexpr std::chrono::seconds kWriteLimit{1};
  // A cue spoken by a PowerShell of its own is a few words: one still
  // running after this is hung, and is ended.
  static constexpr std::chrono::seconds kCueLimit{60};

  // log receives one line about the speaker, at most once a run; blocked is
  // called once if the computer's script policy lets no speech run. The
  // variable VISTREL_SPEAKER_IDLE_SECONDS, when set, shortens the idle limit
  // (the end-to-end tests).
  Speech(System& system, std::function<void(const std::string&)> log = nullptr,
         std::function<void()> blocked = nullptr);
  ~Speech();
  Speech(const Speech&) = delete;
  Speech& operator=(const Speech&) = delete;

  // Speaks the text (up to any NUL, trimmed of white space); a blank text
  // starts nothing.
  void speakAsync(const std::string& text) EXCLUDES(mutex_);

  // Cuts short what is being said, and drops what waits to be.
  void stopSpeaking() EXCLUDES(mutex_);
  // The voice from now on; a speaker running is told at once.
  void setVoice(const VoiceSettings& voice) EXCLUDES(mutex_);
  // The voices the last speaker to start found installed; none before one
  // has started.
  std::vector<InstalledVoice> installedVoices() EXCLUDES(mutex_);

  // Starts the speaker ahead of the first cue (start-up with cues on).
  void warmUp() EXCLUDES(mutex_);
  // Spoken cues were switched off: the speaker ends until it is needed.
  void closeSpeaker() EXCLUDES(mutex_);

  // Shutdown: closes the speaker without waiting for it, takes no more
  // cues and waits up to `limit` for the per-request ones under way.
  bool stop(std::chrono::milliseconds limit) EXCLUDES(mutex_);

  // Tests.
  void waitIdleForTesting() EXCLUDES(mutex_);
  void setIdleLimitForTesting(std::chrono::milliseconds limit) EXCLUDES(mutex_);
  // Off: every request as a PowerShell of its own, as where no speaker starts.
  void useResidentSpeakerForTesting(bool on) EXCLUDES(mutex_);

 private:
  struct Request {
    enum class Kind { kSay, kCutShort, kClose } kind = Kind::kSay;
    std::string text;  // kSay's
  };

  // A caller's event: the speaker state moves on, and the request goes the
  // way that is live (the speaker thread, a PowerShell of its own, nowhere).
  void ask(SpeakerEvent event, std::optional<Request> request) REQUIRES(mutex_);
  // Moves the speaker state on from the speaker thread; does the part of
  // the step that must happen with the move, and returns the step's action.
  SpeakerAction advance(SpeakerEvent event) REQUIRES(mutex_);

  // The speaker thread: each step does one action and returns the next.
  void speakerLoop() EXCLUDES(mutex_);
  SpeakerAction startSpeaker() EXCLUDES(mutex_);
  SpeakerAction awaitRequest() EXCLUDES(mutex_);
  SpeakerAction writeTaken() EXCLUDES(mutex_);
  struct Launch {
    SpeakerEvent event = SpeakerEvent::kSpeakerNotReady;
    std::unique_ptr<ChildProcess> speaker;  // when ready
    std::vector<InstalledVoice> installed;
    std::string reason;  // why it is not ready
  };
  Launch launchSpeaker() EXCLUDES(mutex_);
  bool voiceDue() REQUIRES(mutex_);

  // The newest cue for a PowerShell of its own, after the one under way.
  void serveByItself(const Request& request) REQUIRES(mutex_);
  void serveWaiting() EXCLUDES(mutex_);
  void runPowershell(const std::string& script, const std::vector<std::string>& environment) EXCLUDES(mutex_);

  System& system_;
  std::function<void(const std::string&)> log_;
  std::function<void()> blocked_;
  // The per-request cue waits for its PowerShell to end, one at a time.
  OnDemandPool workers_{1, std::chrono::seconds(2)};

  Mutex mutex_;
  CondVar changed_;  // the state, what waits or the voice changed
  // Its steps are src/core/speaker_states.h's.
  SpeakerState state_ GUARDED_BY(mutex_) = SpeakerState::kNone;
  // Set and reset by the speaker thread alone, which writes through it
  // unlocked; shutdown ends it under a write.
  std::unique_ptr<ChildProcess> speaker_ GUARDED_BY(mutex_);
  std::optional<Request> pending_ GUARDED_BY(mutex_);  // the newest request for the speaker thread
  std::optional<Request> taken_ GUARDED_BY(mutex_);    // taken from pending_, until a speaker has it
  // The cue for the next PowerShell of its own; present exactly while a
  // worker is posted that has not taken it (empty text: cut short).
  std::optional<std::string> waiting_ GUARDED_BY(mutex_);
  std::chrono::milliseconds idleLimit_ GUARDED_BY(mutex_) = kSpeakerIdleLimit;
  VoiceSettings voice_ GUARDED_BY(mutex_);
  VoiceSettings speakersVoice_ GUARDED_BY(mutex_);  // the voice the running speaker was told
  std::vector<InstalledVoice> installed_ GUARDED_BY(mutex_);
  std::thread thread_ GUARDED_BY(mutex_);
};

}  // namespace vistrel
