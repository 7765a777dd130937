#include "src/app/speech/speech.h"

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

void Speech::runPowershell(const std::string& script, const std::vector<std::string>& environment) {
  std::optional<std::string> program = system_.findSystemProgram("powershell");
  if (!program) return;  // nothing to speak with
  system_.launchProcess(*program, powershellArguments(script), environment, /*wait=*/true);
}

void Speech::serveByItself(const Request& request) {
  MutexLock lock(mutex_);
  if (stopping_ || blockedByPolicy_) return;
  waiting_ = request;  // the newest is what matters
  if (serving_) return;
  // A cue that finds no thread is not spoken; nothing else waits on it.
  serving_ = workers_.post([this] { serveWaiting(); });
}

void Speech::serveWaiting() {
  for (;;) {
    std::optional<Request> request;
    VoiceSettings voice;
    {
      MutexLock lock(mutex_);
      request = std::exchange(waiting_, std::nullopt);
      if (!request || stopping_) {
        serving_ = false;
        return;
      }
      voice = voice_;
    }
    if (!request->stop) {
      runPowershell(cueScriptFor(voice), speechEnvironment(system_.environment(), request->text, voice));
    }
  }
}

void Speech::speakAsync(const std::string& text) {
  std::string spoken = cueText(text);
  if (spoken.empty()) return;
  submit(Request{false, std::move(spoken)});
}

void Speech::stopSpeaking() {
  {
    MutexLock lock(mutex_);
    waiting_.reset();  // a PowerShell of its own that has not started yet
    // Nothing to cut short where no speaker runs.
    if (!resident_ || !threadRunning_) return;
  }
  submit(Request{true, {}});
}

void Speech::setVoice(const VoiceSettings& voice) {
  MutexLock lock(mutex_);
  if (voice_ == voice) return;
  voice_ = voice;
  voiceTold_ = false;
  changed_.signalAll();
}

std::vector<InstalledVoice> Speech::installedVoices() {
  MutexLock lock(mutex_);
  return installed_;
}

std::optional<std::string> Speech::voiceLineDue() {
  MutexLock lock(mutex_);
  if (voiceTold_) return std::nullopt;
  voiceTold_ = true;
  return speakerVoiceRequest(voice_);
}

void Speech::warmUp() { submit(std::nullopt); }

void Speech::submit(std::optional<Request> request) {
  {
    MutexLock lock(mutex_);
    if (stopping_ || blockedByPolicy_) return;
    if (resident_) {
      if (request) pending_ = std::move(request);  // the newest is what matters
      closeRequested_ = false;
      if (!threadRunning_) {
        if (thread_.joinable()) thread_.join();  // it has ended
        threadRunning_ = true;
        busy_ = true;  // until its first pass, which starts the speaker
        thread_ = std::thread([this] { speakerLoop(); });
      }
      changed_.signalAll();
      return;
    }
  }
  if (request) serveByItself(*request);
}

ChildProcess* Speech::speaker() {
  if (speaker_) return speaker_.get();
  std::optional<std::string> program = system_.findSystemProgram("powershell");
  std::string reason = "PowerShell was not found";
  if (program) {
    speaker_ = system_.startPipedProcess(*program, powershellArguments(speakerScript()), system_.environment());
    reason = "PowerShell could not be started";
  }
  if (speaker_) {
    // Waits in slices, so a shutdown meanwhile is not held up.
    auto deadline = std::chrono::steady_clock::now() + kSpeakerReadyLimit;
    bool blocked = false;
    std::vector<InstalledVoice> installed;
    for (bool closed = false; !closed && !blocked;) {
      std::optional<std::string> line = speaker_->readLine(std::chrono::milliseconds(100), &closed);
      if (line && *line == kSpeakerReady) {
        MutexLock lock(mutex_);
        installed_ = std::move(installed);
        voiceTold_ = voice_ == VoiceSettings{};  // a new speaker starts in the default voice
        return speaker_.get();
      }
      if (line) {
        if (std::optional<InstalledVoice> voice = installedVoiceLine(*line)) installed.push_back(std::move(*voice));
      }
      blocked = line && speakerBlockedByPolicy(*line, "");
      MutexLock lock(mutex_);
      if (stopping_ || std::chrono::steady_clock::now() >= deadline) break;
    }
    std::string errors = speaker_->errorOutput();
    if (blocked || speakerBlockedByPolicy("", errors)) {
      speaker_.reset();
      blockSpeech();
      return nullptr;
    }
    // Another program's words: one short line of them, whatever it wrote.
    std::string first = logExcerpt(errors);
    reason = first.empty() ? "the speaker was not ready in time" : first;
    speaker_.reset();
  }
  MutexLock lock(mutex_);
  if (stopping_) return nullptr;
  resident_ = false;
  if (!std::exchange(logged_, true) && log_) log_("speech: no resident speaker, each cue starts PowerShell: " + reason);
  return nullptr;
}

void Speech::blockSpeech() {
  {
    MutexLock lock(mutex_);
    if (std::exchange(blockedByPolicy_, true)) return;
    resident_ = false;
    pending_.reset();
  }
  if (log_) log_("speech: spoken cues are blocked by this computer's script policy (PowerShell's language mode)");
  if (blocked_) blocked_();
}

void Speech::speakerLoop() {
  for (;;) {
    std::optional<Request> request;
    {
      MutexLock lock(mutex_);
      bool idleTimeout = false;
      auto idleUntil = std::chrono::steady_clock::now() + idleLimit_;
      // With nothing to say, a speaker asked for ahead of its first cue is
      // started all the same.
      while (!pending_ && !stopping_ && !closeRequested_ && (speaker_ || !resident_) && (voiceTold_ || !speaker_)) {
        auto now = std::chrono::steady_clock::now();
        if (now >= idleUntil) {
          idleTimeout = true;
          break;
        }
        changed_.waitOnceFor(mutex_, idleUntil - now);
      }
      if (stopping_ || closeRequested_ || (idleTimeout && !pending_ && voiceTold_)) {
        closeRequested_ = false;
        threadRunning_ = false;
        changed_.signalAll();
        break;
      }
      busy_ = true;
    }
    // Started first: what is asked meanwhile waits, and only the newest
    // request is taken once it is ready.
    ChildProcess* child = speaker();
    {
      MutexLock lock(mutex_);
      request = std::exchange(pending_, std::nullopt);
    }
    if (request || child) {
      std::string line = !request ? "" : request->stop ? speakerStopRequest() : speakerCueRequest(request->text);
      bool written = child && writeToSpeaker(line);
      if (!written && request) serveByItself(*request);
    }
    {
      MutexLock lock(mutex_);
      if (blockedByPolicy_) {
        busy_ = false;
        threadRunning_ = false;
        changed_.signalAll();
        return;
      }
    }
    MutexLock lock(mutex_);
    busy_ = false;
    changed_.signalAll();
  }
  speaker_.reset();  // closes its input: it ends once it has finished speaking
}

bool Speech::writeToSpeaker(const std::string& line) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    ChildProcess* child = speaker();
    if (!child) return false;
    // The voice goes first, in the same write, when this speaker has not
    // been told it.
    std::optional<std::string> voice = voiceLineDue();
    if (!voice && line.empty()) return true;
    std::string lines = voice ? *voice + line : line;
    {
      MutexLock lock(mutex_);
      if (stopping_) return false;
      writing_ = child;
    }
    bool written = child->write(lines, kWriteLimit);
    {
      MutexLock lock(mutex_);
      writing_ = nullptr;
      if (written || stopping_) return written;
    }
    // It died, or stopped reading: it is ended, and a new one takes the
    // request, once.
    child->terminate();
    speaker_.reset();
  }
  return false;
}

void Speech::closeSpeaker() {
  MutexLock lock(mutex_);
  closeRequested_ = true;
  changed_.signalAll();
}

bool Speech::stop(std::chrono::milliseconds limit) {
  std::thread thread;
  {
    MutexLock lock(mutex_);
    stopping_ = true;
    pending_.reset();
    waiting_.reset();
    // A speaker that does not read would hold its writer: it is ended, and
    // the write fails at once. The thread then ends within one wait slice.
    if (writing_) writing_->terminate();
    changed_.signalAll();
    thread = std::move(thread_);
  }
  if (thread.joinable()) thread.join();
  return workers_.stop(limit);
}

void Speech::waitIdleForTesting() {
  {
    MutexLock lock(mutex_);
    changed_.wait(mutex_, [this]() REQUIRES(mutex_) { return !pending_ && !busy_; });
  }
  workers_.waitForTasks();
}

void Speech::setIdleLimitForTesting(std::chrono::milliseconds limit) {
  MutexLock lock(mutex_);
  idleLimit_ = limit;
}

void Speech::useResidentSpeakerForTesting(bool on) {
  MutexLock lock(mutex_);
  resident_ = on;
}

}  // namespace vistrel
