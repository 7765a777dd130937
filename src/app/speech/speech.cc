#include "src/app/speech/speech.h"

#include <string>
#include <utility>

#include "src/core/speech_text.h"
#include "src/core/trim.h"

namespace vistrel {

Speech::Speech(System& system, std::function<void(const std::string&)> log, std::function<void()> blocked)
    : system_(system), log_(std::move(log)), blocked_(std::move(blocked)) {
  std::string idle = system_.getEnv("VISTREL_SPEAKER_IDLE_SECONDS");
  if (!idle.empty() && idle.find_first_not_of("0123456789") == std::string::npos && idle.size() < 6) {
    MutexLock lock(mutex_);
    idleLimit_ = std::chrono::seconds(std::stoi(idle));
  }
}

Speech::~Speech() { stop(std::chrono::milliseconds(0)); }

void Speech::speakAsync(const std::string& text) {
  std::string spoken = cueText(text);
  if (spoken.empty()) return;
  MutexLock lock(mutex_);
  ask(SpeakerEvent::kCue, Request{Request::Kind::kSay, std::move(spoken)});
}

void Speech::stopSpeaking() {
  MutexLock lock(mutex_);
  if (waiting_) waiting_->clear();  // a PowerShell of its own that has not started yet
  ask(SpeakerEvent::kCutShort, Request{Request::Kind::kCutShort, {}});
}

void Speech::warmUp() {
  MutexLock lock(mutex_);
  ask(SpeakerEvent::kWarmUp, std::nullopt);
}

void Speech::closeSpeaker() {
  MutexLock lock(mutex_);
  ask(SpeakerEvent::kClose, Request{Request::Kind::kClose, {}});
}

void Speech::ask(SpeakerEvent event, std::optional<Request> request) {
  SpeakerStep step = nextSpeakerStep(state_, event);
  state_ = step.state;
  switch (step.action) {
    case SpeakerAction::kStartSpeaker:
      // A thread that left it in kNone takes the lock no more: joining it
      // waits for nothing else.
      if (thread_.joinable()) thread_.join();
      pending_ = std::move(request);
      thread_ = std::thread([this] { speakerLoop(); });
      break;
    case SpeakerAction::kQueue: pending_ = std::move(request); break;  // the newest is what matters
    case SpeakerAction::kServeByItself: serveByItself(*request); break;
    case SpeakerAction::kTerminate:
      if (speaker_) speaker_->terminate();
      break;
    default: break;
  }
  changed_.signalAll();
}

void Speech::setVoice(const VoiceSettings& voice) {
  MutexLock lock(mutex_);
  voice_ = voice;
  changed_.signalAll();
}

std::vector<InstalledVoice> Speech::installedVoices() {
  MutexLock lock(mutex_);
  return installed_;
}

bool Speech::voiceDue() { return state_ == SpeakerState::kReady && speakersVoice_ != voice_; }

SpeakerAction Speech::advance(SpeakerEvent event) {
  SpeakerStep step = nextSpeakerStep(state_, event);
  state_ = step.state;
  changed_.signalAll();
  switch (step.action) {
    case SpeakerAction::kServeByItselfAndRestart:
      if (taken_) serveByItself(*std::exchange(taken_, std::nullopt));
      [[fallthrough]];
    case SpeakerAction::kRestart:
      // It does not read: closing its input would not end it.
      if (speaker_) speaker_->terminate();
      speaker_.reset();
      break;
    case SpeakerAction::kFallBack:
      if (pending_) taken_ = std::move(pending_);  // the newest
      if (taken_) serveByItself(*taken_);
      [[fallthrough]];
    case SpeakerAction::kEnd:
    case SpeakerAction::kBlock:
      speaker_.reset();  // closes its input: it ends once it has finished speaking
      pending_.reset();
      taken_.reset();
      break;
    default: break;
  }
  return step.action;
}

void Speech::speakerLoop() {
  for (SpeakerAction action = SpeakerAction::kStartSpeaker;;) {
    switch (action) {
      case SpeakerAction::kStartSpeaker:
      case SpeakerAction::kRestart:
      case SpeakerAction::kServeByItselfAndRestart: action = startSpeaker(); break;
      case SpeakerAction::kAwait: action = awaitRequest(); break;
      case SpeakerAction::kWrite: action = writeTaken(); break;
      default: return;  // the step that ended it did the rest under the lock
    }
  }
}

// What is asked while it starts waits: only the newest is taken once it is ready.
SpeakerAction Speech::startSpeaker() {
  Launch launch = launchSpeaker();
  SpeakerAction action;
  {
    MutexLock lock(mutex_);
    if (launch.speaker) {
      speaker_ = std::move(launch.speaker);
      installed_ = std::move(launch.installed);
      speakersVoice_ = VoiceSettings{};  // a new speaker starts in the default voice
    }
    action = advance(launch.event);
  }
  if (action == SpeakerAction::kFallBack && log_) {
    log_("speech: no resident speaker, each cue starts PowerShell: " + launch.reason);
  }
  if (action == SpeakerAction::kBlock) {
    if (log_) log_("speech: spoken cues are blocked by this computer's script policy (PowerShell's language mode)");
    if (blocked_) blocked_();
  }
  return action;
}

Speech::Launch Speech::launchSpeaker() {
  std::optional<std::string> program = system_.findSystemProgram("powershell");
  if (!program) return {SpeakerEvent::kSpeakerNotReady, nullptr, {}, "PowerShell was not found"};
  std::unique_ptr<ChildProcess> speaker =
      system_.startPipedProcess(*program, powershellArguments(speakerScript()), system_.environment());
  if (!speaker) return {SpeakerEvent::kSpeakerNotReady, nullptr, {}, "PowerShell could not be started"};
  // Waits in slices, so a shutdown meanwhile is not held up.
  auto deadline = std::chrono::steady_clock::now() + kSpeakerReadyLimit;
  std::vector<InstalledVoice> installed;
  bool refused = false;
  for (bool closed = false; !closed && !refused;) {
    std::optional<std::string> line = speaker->readLine(std::chrono::milliseconds(100), &closed);
    if (line && *line == kSpeakerReady)
      return {SpeakerEvent::kSpeakerReady, std::move(speaker), std::move(installed), {}};
    if (line) {
      if (std::optional<InstalledVoice> voice = installedVoiceLine(*line)) installed.push_back(std::move(*voice));
      refused = speakerBlockedByPolicy(*line, "");
    }
    MutexLock lock(mutex_);
    if (state_ == SpeakerState::kStopped || std::chrono::steady_clock::now() >= deadline) break;
  }
  // Given up on: closing its input would not end one that does not read.
  speaker->terminate();
  std::string errors = speaker->errorOutput();
  if (refused || speakerBlockedByPolicy("", errors)) return {SpeakerEvent::kSpeakerRefused, nullptr, {}, {}};
  // Another program's words: one short line of them, whatever it wrote.
  std::string reason = logExcerpt(errors);
  if (reason.empty()) reason = "the speaker was not ready in time";
  if (std::size_t cut = speaker->linesCut()) {
    reason +=
        " (" + std::to_string(cut) + " of its lines were over " + std::to_string(ChildProcess::kLineLimit) + " bytes)";
  }
  return {SpeakerEvent::kSpeakerNotReady, nullptr, {}, reason};
}

SpeakerAction Speech::awaitRequest() {
  MutexLock lock(mutex_);
  bool due = changed_.waitFor(mutex_, idleLimit_, [this]() REQUIRES(mutex_) {
    return pending_ || voiceDue() || state_ != SpeakerState::kReady;
  });
  if (!due) return advance(SpeakerEvent::kIdle);
  taken_ = std::exchange(pending_, std::nullopt);
  if (taken_ && taken_->kind == Request::Kind::kClose) {
    taken_.reset();
    return advance(SpeakerEvent::kCloseTaken);
  }
  return advance(SpeakerEvent::kTaken);
}

// Never waits more than kWriteLimit: shutdown ends the speaker under it.
SpeakerAction Speech::writeTaken() {
  ChildProcess* speaker = nullptr;
  std::string lines;
  {
    MutexLock lock(mutex_);
    speaker = speaker_.get();
    // The voice goes first, in the same write, when this speaker has not
    // been told it.
    if (speakersVoice_ != voice_) lines = speakerVoiceRequest(voice_);
    speakersVoice_ = voice_;
    if (taken_) lines += taken_->kind == Request::Kind::kSay ? speakerCueRequest(taken_->text) : speakerStopRequest();
  }
  bool written = lines.empty() || (speaker && speaker->write(lines, kWriteLimit));
  MutexLock lock(mutex_);
  if (written) taken_.reset();
  return advance(written ? SpeakerEvent::kWritten : SpeakerEvent::kWriteFailed);
}

void Speech::serveByItself(const Request& request) {
  if (request.kind != Request::Kind::kSay) return;
  bool posted = waiting_.has_value();
  waiting_ = request.text;
  // A cue that finds no thread is not spoken; nothing else waits on it.
  if (!posted && !workers_.post([this] { serveWaiting(); })) waiting_.reset();
}

void Speech::serveWaiting() {
  std::string text;
  VoiceSettings voice;
  {
    MutexLock lock(mutex_);
    text = std::move(waiting_).value_or("");
    waiting_.reset();
    if (state_ == SpeakerState::kStopped) return;
    voice = voice_;
  }
  if (!text.empty()) runPowershell(cueScriptFor(voice), speechEnvironment(system_.environment(), text, voice));
}

void Speech::runPowershell(const std::string& script, const std::vector<std::string>& environment) {
  std::optional<std::string> program = system_.findSystemProgram("powershell");
  if (!program) return;  // nothing to speak with
  // Ended when the program stops, so none outlives it.
  auto giveUpAt = std::chrono::steady_clock::now() + kCueLimit;
  system_.launchProcess(*program, powershellArguments(script), environment, [this, giveUpAt] {
    MutexLock lock(mutex_);
    return state_ != SpeakerState::kStopped && std::chrono::steady_clock::now() < giveUpAt;
  });
}

bool Speech::stop(std::chrono::milliseconds limit) {
  std::thread thread;
  {
    MutexLock lock(mutex_);
    ask(SpeakerEvent::kShutdown, std::nullopt);
    pending_.reset();
    waiting_.reset();
    thread = std::move(thread_);
  }
  // It ends within one wait slice or one failed write.
  if (thread.joinable()) thread.join();
  return workers_.stop(limit);
}

void Speech::waitIdleForTesting() {
  std::thread ended;
  {
    MutexLock lock(mutex_);
    changed_.wait(mutex_, [this]() REQUIRES(mutex_) {
      bool busy = state_ == SpeakerState::kStarting || state_ == SpeakerState::kWriting ||
                  state_ == SpeakerState::kStuck || voiceDue();
      return !pending_ && !busy;
    });
    // What a thread that has ended says last (the log, the person told) is said before this returns.
    if (!speakerThreadRuns(state_)) ended = std::move(thread_);
  }
  if (ended.joinable()) ended.join();
  workers_.waitForTasks();
}

void Speech::setIdleLimitForTesting(std::chrono::milliseconds limit) {
  MutexLock lock(mutex_);
  idleLimit_ = limit;
}

void Speech::useResidentSpeakerForTesting(bool on) {
  MutexLock lock(mutex_);
  if (state_ == SpeakerState::kNone || state_ == SpeakerState::kPerCue) {
    state_ = on ? SpeakerState::kNone : SpeakerState::kPerCue;
  }
}

}  // namespace vistrel
