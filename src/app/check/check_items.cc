/*
 * Makes the results of the PC check, one subject at a time. Each check tries the real thing where
 * it can (a staged window, a pushed view, a registered hotkey, a running speaker), collects what
 * it saw as facts, and then settles on a single state, sentence and advice. The conditions that
 * pick the verdict are tested in order and the first that holds decides, so moving a branch
 * changes what people are told. The checks share no state with each other; they get what they need
 * from the Os, the View and the CheckContext.
 */
#include "src/app/check/check_items.h"

#include <algorithm>
#include <thread>

#include "src/app/check/check_window.h"
#include "src/base/win_constants.h"
#include "src/core/command_table.h"
#include "src/core/key_rules.h"
#include "src/core/speech_text.h"
#include "src/json/exact_decimal.h"

namespace vistrel {
namespace {

// Right and Bottom lie just outside the rectangle, so plain subtraction gives the size: edges 0,
// 0, 1920, 1080 read "1920 x 1080".
std::string size(const rect& r) { return std::to_string(r.Right - r.Left) + " x " + std::to_string(r.Bottom - r.Top); }

std::string monitorText(const MonitorFacts& monitor) {
  std::string text = size(monitor.bounds) + " at " + std::to_string(monitor.bounds.Left) + ", " +
                     std::to_string(monitor.bounds.Top) + "; work area " + size(monitor.workArea);
  // 96 DPI is Windows' 100 % scale, so 144 DPI shows as 150 %; the integer division rounds down. A
  // DPI of 0 leaves this part out.
  if (monitor.dpi)
    text += "; " + std::to_string(monitor.dpi) + " DPI (" + std::to_string(monitor.dpi * 100 / 96) + " %)";
  if (monitor.primary) text += "; primary";
  return text;
}

CheckResult result(std::string id, std::string title) {
  CheckResult check;
  check.id = std::move(id);
  check.title = std::move(title);
  return check;
}

// Writes the whole verdict in one go, replacing one set before; facts are left alone.
void set(CheckResult& check, CheckState state, std::string sentence, std::string advice = {},
         Feature unusable = Feature::kNone) {
  check.state = state;
  check.sentence = std::move(sentence);
  check.advice = std::move(advice);
  // Only a failed check can mark a feature unusable: one passed along with a warning is dropped
  // here.
  check.unusable = state == CheckState::kFailed ? unusable : Feature::kNone;
}

// A speaker's error is one fact of the report: its first line, at most this long.
constexpr std::size_t kErrorFactLimit = 200;

// The text with the user's own folder shown as %USERPROFILE%: a report names
// no user.
std::string withoutProfile(std::string text, const std::string& profile) {
  constexpr std::string_view kShown = "%USERPROFILE%";
  // An empty profile must be skipped: it would match at every position and the text would grow
  // without end. The search goes on behind the inserted text, so the replacement itself is never
  // searched.
  for (std::size_t at = 0; !profile.empty() && (at = text.find(profile, at)) != std::string::npos;) {
    text.replace(at, profile.size(), kShown);
    at += kShown.size();
  }
  return text;
}

}  // namespace

// Reports what Windows says of itself and its monitors. Only two things spoil the verdict: no
// monitor at all, or a DPI awareness below per-monitor, with which Windows gives the program
// scaled coordinates. A refresh rate that could not be read is a fact and no more.
CheckResult checkWindows(const Os& os, const CheckContext& context) {
  CheckResult check = result("windows", "Windows and displays");
  MachineFacts facts = os.system.machineFacts(context.settingsFolder);
  std::string version =
      std::to_string(facts.major) + "." + std::to_string(facts.minor) + " build " + std::to_string(facts.build);
  // Windows 11 still reports 10.0; its builds start at 22000.
  if (facts.major == 10 && facts.build >= 22000) version += " (Windows 11)";
  // A major version of 0 is taken to mean that the version could not be read.
  check.facts.emplace_back("Windows", facts.major ? version : "not read");
  check.facts.emplace_back("DPI awareness", facts.dpiAwareness.empty() ? "not read" : facts.dpiAwareness);
  for (std::size_t i = 0; i < facts.monitors.size(); ++i) {
    check.facts.emplace_back("Monitor " + std::to_string(i + 1), monitorText(facts.monitors[i]));
  }
  unsignedRatio rate;
  // The rate comes as a fraction, such as 60000 / 1001 for 59.9 Hz; a denominator of 0 counts as
  // not reported, which keeps it out of the division below.
  bool timed = os.desktop.DwmGetCompositionTimingInfo(&rate) && rate.UiDenominator;
  check.facts.emplace_back(
      "Refresh rate",
      timed ? fixedDigits(static_cast<double>(rate.UiNumerator) / rate.UiDenominator, 1) + " Hz" : "not reported");
  std::string monitors =
      std::to_string(facts.monitors.size()) + (facts.monitors.size() == 1 ? " monitor" : " monitors");
  if (facts.monitors.empty()) {
    set(check, CheckState::kFailed, "No monitor was found.", "Check that a display is connected and switched on.");
  } else if (facts.dpiAwareness != "per-monitor v2" && facts.dpiAwareness != "per-monitor") {
    set(check, CheckState::kWarning,
        "Windows " + version + " with " + monitors + ", but Windows scales what Vistrel sees of the screen.",
        "Stages may miss a window's edges on a scaled monitor. Start Vistrel from its own shortcut, without a "
        "compatibility setting.");
  } else {
    set(check, CheckState::kOk, "Windows " + version + " with " + monitors + ", each seen at its own scale.");
  }
  return check;
}

// One probe with one window answers three checks, which are returned in the same order on both
// paths: stage, reading, session. The findings are complete when the probe returns; the rest only
// turns them into facts and verdicts.
std::vector<CheckResult> checkOwnWindow(const Os& os, std::chrono::milliseconds readLimit) {
  CheckWindowFindings found = probeWithOwnWindow(os, readLimit);
  CheckResult stage = result("nativeStage", "Native stage");
  CheckResult reading = result("reading", "Reading with UI Automation");
  CheckResult session = result("session", "Lock and unlock");
  // Without a window only the stage check fails. The other two learned nothing either way, so they
  // warn.
  if (!found.made) {
    set(stage, CheckState::kFailed, "The check could not make a window of its own to stage.");
    set(reading, CheckState::kWarning, "Not checked: the check has no window of its own.");
    set(session, CheckState::kWarning, "Not checked: the check has no window of its own.");
    return {stage, reading, session};
  }
  // All four edges must match: a window that comes back at the right size but one pixel aside is
  // not exact.
  bool exact = found.putBack == found.original;
  stage.facts.emplace_back("Put back", exact ? "to the pixel" : "elsewhere: " + size(found.putBack));
  stage.facts.emplace_back("Foreground window", found.foregroundKept ? "unchanged" : "changed");
  // Stays 0 when no frame could be read, which looks like a perfect fit; the verdict below
  // therefore asks for stagedFrame as well.
  int worstGap = 0;
  if (found.stagedFrame) {
    const rect& f = *found.stagedFrame;
    const rect& w = found.workArea;
    // Each gap counts inwards: positive where the frame stops short of the work area, negative
    // where it reaches past it. A frame of 0, 0, 1918, 1041 in a work area of 0, 0, 1920, 1040
    // gives 0, 0, 2, -1. The worst gap is taken without its sign, here 2, so reaching over counts
    // as much as falling short.
    int gaps[4] = {f.Left - w.Left, f.Top - w.Top, w.Right - f.Right, w.Bottom - f.Bottom};
    for (int gap : gaps) worstGap = std::max(worstGap, gap < 0 ? -gap : gap);
    stage.facts.emplace_back("Gaps to the work area (left, top, right, bottom)",
                             std::to_string(gaps[0]) + ", " + std::to_string(gaps[1]) + ", " + std::to_string(gaps[2]) +
                                 ", " + std::to_string(gaps[3]) + " pixels");
  } else {
    stage.facts.emplace_back("Gaps to the work area", "not read: the compositor gave no visible frame");
  }
  // A window that did not return is the worst outcome and is told first. A changed foreground
  // window comes before the gaps, so a run with both speaks only of the foreground; the gaps still
  // stand in the facts.
  if (!exact) {
    set(stage, CheckState::kFailed, "A window staged and put back did not return to the same place.",
        "Attach this report when you ask for help.");
  } else if (!found.foregroundKept) {
    set(stage, CheckState::kWarning, "The stage went back exactly, but another window came to the front meanwhile.");
  } else if (worstGap > 0 || !found.stagedFrame) {
    set(stage, CheckState::kWarning,
        found.stagedFrame ? "A staged window misses the screen's edge by up to " + std::to_string(worstGap) + " pixels."
                          : "A stage fills the screen, but its exact edges could not be read here.",
        "Attach this report when you ask for help.");
  } else {
    set(stage, CheckState::kOk, "A staged window fills the screen's work area exactly and goes back to the pixel.");
  }

  // The title only has to occur somewhere in the name, so a name with more text around it still
  // counts.
  bool ours = found.named && found.reading.name.find(kCheckWindowTitle) != std::u16string::npos;
  reading.facts.emplace_back("Own window under a point", found.named ? (ours ? "found by its name"
                                                                             : "found, not by "
                                                                               "its name")
                                                                     : "no answer");
  if (ours) {
    set(reading, CheckState::kOk, "UI Automation names the window under a point: reading aloud can work.");
  } else {
    set(reading, CheckState::kWarning,
        found.named ? "UI Automation answered, but not with the window's name."
                    : "UI Automation did not answer: reading aloud will say there is nothing to read.",
        "Reading aloud needs Windows' UI Automation; attach this report when you ask for help.");
  }

  if (found.sessionNotification) {
    set(session, CheckState::kOk, "Vistrel hears when this PC is locked and unlocked.");
  } else {
    set(session, CheckState::kWarning, "Vistrel cannot hear when this PC is locked and unlocked.",
        "After the lock screen, a colour filter may be lost until the next stage.");
  }
  return {stage, reading, session};
}

// Tests the magnifier by pushing back what it already shows. The work is handed to the View, whose
// thread owns the magnifier, and this function waits for the answer. The two early returns come
// before any push, so they list no facts.
CheckResult checkMagnifier(View& view, const CheckContext& context) {
  CheckResult check = result("magnifier", "Magnifier");
  // Not even read: the full-screen magnifier is the screen's, and its view
  // and colours are the running program's.
  if (context.anotherVistrelRuns) {
    set(check, CheckState::kWarning, "Not checked: the Vistrel that is running holds the magnifier.",
        "Run the check from its tray menu or its control page to check the magnifier too.");
    return check;
  }
  if (!view.magReady()) {
    set(check, CheckState::kFailed, "Windows' full-screen magnifier could not be started.",
        "Magnified stages need Windows' magnifier (magnification.dll); stages that resize windows still work.",
        Feature::kMagnifier);
    return check;
  }
  struct Probe {
    bool read = false, accepted = false, readBack = false, effectReadBack = false;
    int pushes = 0;
    double medianMs = 0, longestMs = 0;
  };
  // Shared, not a local: after a timeout this function returns while the task may still be
  // running, and the task's own copy keeps the Probe alive. For the same reason the Probe is read
  // only once the task has answered.
  auto probe = std::make_shared<Probe>();
  // The timed part pushes one and the same view for a second, which would hold a magnified stage
  // still, so it is left out while one is on.
  bool timed = !context.opticalStageOn;
  // The limit of 3 seconds has to leave room for the second of timed pushes; lengthen one and the
  // other must follow.
  bool answered = view.runWithMagnifier(
      [probe, timed](Magnifier& magnifier) {
        // What the screen shows now is pushed again and read back: nothing
        // on the screen changes, and whatever was there stays.
        float factor = 1;
        std::int32_t x = 0, y = 0;
        probe->read = magnifier.MagGetFullscreenTransform(&factor, &x, &y);
        probe->accepted = magnifier.MagSetFullscreenTransform(factor, x, y);
        float backFactor = 0;
        std::int32_t backX = 0, backY = 0;
        // The floats are compared exactly, with no tolerance, because the factor pushed is meant
        // to come back unchanged.
        probe->readBack = magnifier.MagGetFullscreenTransform(&backFactor, &backX, &backY) && backFactor == factor &&
                          backX == x && backY == y;
        magColorEffect effect, back;
        // The order of the && chain matters: effect has no value until the first read succeeds,
        // and a failed read stops the chain before it could be pushed.
        probe->effectReadBack = magnifier.MagGetFullscreenColorEffect(&effect) &&
                                magnifier.MagSetFullscreenColorEffect(effect) &&
                                magnifier.MagGetFullscreenColorEffect(&back) && back == effect;
        // With the first push refused, a second of further pushes would measure nothing.
        if (!timed || !probe->accepted) return;
        // A second of pushes a display refresh apart, as a glide makes them.
        using Clock = std::chrono::steady_clock;
        // 16667 microseconds is one refresh at 60 Hz, whatever rate the display really has.
        constexpr auto kPeriod = std::chrono::microseconds(16667);
        std::vector<double> intervals;
        auto start = Clock::now();
        auto last = start;
        // Due times are counted from the start, not from the last push, so one late push does not
        // delay those after it. Steps 0 to 59 fall inside the second (59 x 16667 = 983353
        // microseconds) and step 60 falls just outside, so there are at most 60 pushes.
        for (auto due = start; due - start < std::chrono::seconds(1); due += kPeriod) {
          std::this_thread::sleep_until(due);
          // A refused push is not counted and leaves last as it was, so the next interval spans
          // the hole and shows up in the longest time.
          if (!magnifier.MagSetFullscreenTransform(factor, x, y)) continue;
          auto now = Clock::now();
          // The first push has none before it to measure from: 60 pushes give 59 intervals.
          if (probe->pushes++ > 0) intervals.push_back(std::chrono::duration<double, std::milli>(now - last).count());
          last = now;
        }
        // One push or none leaves no interval, and both times stay 0; the lines below need at
        // least one element.
        if (intervals.empty()) return;
        std::sort(intervals.begin(), intervals.end());
        // With 59 sorted intervals this is index 29, the middle one; with an even count it is the
        // upper of the middle two.
        probe->medianMs = intervals[intervals.size() / 2];
        probe->longestMs = intervals.back();
      },
      std::chrono::seconds(3));
  if (!answered) {
    set(check, CheckState::kFailed, "The magnifier did not answer within 3 seconds.",
        "Attach this report when you ask for help.", Feature::kMagnifier);
    return check;
  }
  // "another" means that the push was accepted but a different view, or none, was read back.
  check.facts.emplace_back("View pushed and read back", probe->readBack   ? "the same"
                                                        : probe->accepted ? "another"
                                                                          : "refused");
  check.facts.emplace_back("Colour effect pushed and read back", probe->effectReadBack ? "the same" : "not the same");
  check.facts.emplace_back("Pushes in one second", timed ? std::to_string(probe->pushes) + ", " +
                                                               fixedDigits(probe->medianMs, 1) + " ms apart (longest " +
                                                               fixedDigits(probe->longestMs, 1) + " ms)"
                                                         : "not measured while a magnified stage is on");
  // A refused push makes the magnifier unusable and fails the check. A failed read-back only
  // warns, since the view was still taken.
  if (!probe->accepted) {
    set(check, CheckState::kFailed, "Another magnifier holds the screen (Windows Magnifier, or a screen reader's).",
        "Close Windows Magnifier (Windows logo key + Esc) or the other magnifier, then check again.",
        Feature::kMagnifier);
  } else if (!probe->read || !probe->readBack || !probe->effectReadBack) {
    set(check, CheckState::kWarning, "The magnifier takes a view but does not read back what it was given.",
        "Attach this report when you ask for help.");
  } else {
    set(check, CheckState::kOk, "The magnifier works: a view and a colour effect pushed and read back.");
  }
  return check;
}

// Tells for each key that is always held whether it can be had. The running program reports the
// registration state it already has, since registering its own keys again would be refused. A
// report run finds out by registering each key for a moment.
CheckResult checkKeys(const Os& os, const CheckContext& context) {
  CheckResult check = result("keys", "Keys");
  constexpr std::int32_t kProbeIds = 0xB000;  // apart from the program's own hotkey identifiers
  int total = 0, taken = 0, heldByRunning = 0;
  for (const BoundKey& key : context.keys) {
    if (key.fixed || commandRow(key.command).held != Held::kAlways) continue;  // held only while magnified
    ++total;
    std::string state;
    if (context.inRunningProgram) {
      state = key.state == RegistrationState::kRegistered ? "held by Vistrel"
              : key.state == RegistrationState::kTaken    ? "taken by another program"
                                                          : "not held";
    } else {
      // total was raised just before, so each key gets an identifier of its own, from 0xB001 up.
      // That stays within the range Windows gives applications, which ends at 0xBFFF.
      std::int32_t id = kProbeIds + total;
      bool free = os.shell.RegisterHotKey(kNoWindow, id, key.combo.modifiers | MOD_NOREPEAT, key.combo.key);
      // Released at once, or the check itself would keep the key from other programs. A hotkey
      // registered without a window belongs to the calling thread, so both calls must come from
      // the same one.
      if (free) os.shell.UnregisterHotKey(kNoWindow, id);
      // Beside a running Vistrel its keys are its own: RegisterHotKey cannot
      // tell them from another program's, and the running one's own check can.
      state = free ? "free" : context.anotherVistrelRuns ? "held by the Vistrel running" : "taken by another program";
    }
    // The counts are taken from the wording of state, so a changed text above must be changed here
    // too. They also have to come before the note on common use is added: with it, the comparison
    // on the next line would no longer match.
    taken += state.rfind("taken", 0) == 0;
    heldByRunning += state == "held by the Vistrel running";
    if (std::optional<std::string_view> use = commonShortcutUse(key.combo))
      state += "; other programs use it for " + std::string(*use);
    check.facts.emplace_back(formatKeyCombo(key.combo) + " (" + std::string(commandRow(key.command).label) + ")",
                             state);
  }
  const char* advice =
      "Record keys of your own on the control page's Keys card, or press \"Use keys that leave "
      "applications alone\".";
  // Without the test of total, a run with no key to check would have 0 of 0 taken and count as a
  // failure.
  if (total > 0 && taken == total) {
    set(check, CheckState::kFailed, "Every key Vistrel uses is taken by other programs.", advice, Feature::kKeys);
  } else if (taken > 0) {
    set(check, CheckState::kWarning,
        std::to_string(taken) + " of " + std::to_string(total) + " keys are taken by other programs.", advice);
  } else if (heldByRunning > 0) {
    set(check, CheckState::kOk,
        "The Vistrel that is running holds its keys: run the check from its tray menu to learn whether another "
        "program took any.");
  } else {
    set(check, CheckState::kOk,
        "All " + std::to_string(total) + " keys are " +
            (context.inRunningProgram ? "held by Vistrel." : "free for Vistrel."));
  }
  return check;
}

// Starts PowerShell with the speaker script, listens until it is ready, blocked, ended or out of
// time, and then sends it one sentence. Voices and the language mode are gathered from the lines
// that come before the ready line. On the paths where the process may hang or be of no use, it is
// terminated before the return.
CheckResult checkSpeech(const Os& os, std::chrono::milliseconds readyLimit) {
  CheckResult check = result("speech", "Speech");
  std::optional<std::string> program = os.system.findSystemProgram("powershell");
  if (!program) {
    set(check, CheckState::kFailed, "PowerShell was not found, so nothing can be spoken.",
        "Windows PowerShell is part of Windows: ask whoever manages this PC to restore it.", Feature::kSpeech);
    return check;
  }
  std::string profile = os.system.getEnv("USERPROFILE");
  check.facts.emplace_back("PowerShell", withoutProfile(*program, profile));
  auto started = std::chrono::steady_clock::now();
  std::unique_ptr<ChildProcess> speaker =
      os.system.startPipedProcess(*program, powershellArguments(speakerScript()), os.system.environment());
  if (!speaker) {
    set(check, CheckState::kFailed, "PowerShell could not be started, so nothing can be spoken.",
        "Attach this report when you ask for help.", Feature::kSpeech);
    return check;
  }
  std::vector<InstalledVoice> voices;
  bool ready = false, blocked = false;
  std::string mode;
  bool closed = false;
  // Each read waits at most 100 ms, so the loop looks at the clock again even when the speaker
  // says nothing, and runs past readyLimit by little more than one read.
  while (!closed && !ready && !blocked && std::chrono::steady_clock::now() - started < readyLimit) {
    std::optional<std::string> line = speaker->readLine(std::chrono::milliseconds(100), &closed);
    if (!line) continue;
    // "mode " has five characters, so "mode FullLanguage" leaves "FullLanguage".
    if (line->rfind("mode ", 0) == 0) mode = line->substr(5);
    if (std::optional<InstalledVoice> voice = installedVoiceLine(*line)) voices.push_back(*voice);
    ready = *line == kSpeakerReady;
    blocked = speakerBlockedByPolicy(*line, "");
  }
  std::string errors = ready ? "" : speaker->errorOutput();
  // A policy block may show in the speaker's lines or only in its error output, so both are asked.
  // A speaker that got ready is never counted as blocked by its errors.
  blocked = blocked || (!ready && speakerBlockedByPolicy("", errors));
  auto readyMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  check.facts.emplace_back("Language mode", mode.empty() ? "not told" : mode);
  for (std::size_t i = 0; i < voices.size(); ++i) {
    check.facts.emplace_back("Voice " + std::to_string(i + 1),
                             voices[i].name + (voices[i].culture.empty() ? "" : " (" + voices[i].culture + ")"));
  }
  // Comes before the test for an ended process: a blocked script may have ended too, and the
  // policy is the more useful reason to give.
  if (blocked) {
    speaker->terminate();
    set(check, CheckState::kFailed, "This computer's script policy lets no speech script run.",
        "Ask whoever manages this PC to let PowerShell run Vistrel's speech (FullLanguage mode).", Feature::kSpeech);
    return check;
  }
  // If the error text has no line break, the search gives npos and kErrorFactLimit does the
  // cutting. A text that starts with a line break gives an empty first line, and then no fact is
  // added.
  if (!ready && closed) {
    // It ended by itself: how soon, and the first thing it said of why.
    std::string firstError = errors.substr(0, std::min(errors.find_first_of("\r\n"), kErrorFactLimit));
    if (!firstError.empty()) check.facts.emplace_back("Its first error", withoutProfile(firstError, profile));
    set(check, CheckState::kFailed,
        "PowerShell ended after " + std::to_string(readyMs.count()) + " ms, before it was ready to speak.",
        "Attach this report when you ask for help.", Feature::kSpeech);
    return check;
  }
  // What is left here is a process that still runs but never said it was ready; it would go on
  // running if it were not ended.
  if (!ready) {
    speaker->terminate();
    set(check, CheckState::kFailed,
        "PowerShell was not ready to speak within " + std::to_string(readyLimit.count() / 1000) + " seconds.",
        "Attach this report when you ask for help.", Feature::kSpeech);
    return check;
  }
  check.facts.emplace_back("Ready after", std::to_string(readyMs.count()) + " ms");
  // One sentence at volume 0 proves the path and is heard by nobody.
  bool said =
      speaker->write(speakerVoiceRequest({2, 0, ""}) + speakerCueRequest("Vistrel check"), std::chrono::seconds(1));
  // "taken" means that the process accepted the text within a second, not that a voice spoke it.
  check.facts.emplace_back("A silent sentence", said ? "taken" : "not taken");
  if (!said) speaker->terminate();
  if (!said) {
    set(check, CheckState::kFailed, "PowerShell started but did not take a sentence to speak.",
        "Attach this report when you ask for help.", Feature::kSpeech);
  } else {
    set(check, CheckState::kOk,
        "Speech works: PowerShell was ready after " + std::to_string(readyMs.count()) + " ms, with " +
            std::to_string(voices.size()) + (voices.size() == 1 ? " voice." : " voices."));
  }
  return check;
}

// Checks the one thing the program needs for itself, a settings folder it can write to. A failure
// here names no unusable feature, because stages and speech do not depend on it.
CheckResult checkProgram(const Os& os, const CheckContext& context) {
  CheckResult check = result("program", "Vistrel itself");
  check.facts.emplace_back("Vistrel running", context.inRunningProgram     ? "this one"
                                              : context.anotherVistrelRuns ? "yes"
                                                                           : "no");
  check.facts.emplace_back("Settings folder", context.settingsFolder);
  // The folder proves writable the way settings are saved: check.json
  // written again as it is, through a new file renamed over it.
  os.system.createDirectories(context.settingsFolder);
  std::string previous;
  // With no report yet, an empty JSON object is written, so the file can still be parsed. When
  // App::checkThisPc() runs the checks, it writes the finished report over it.
  if (!os.system.readFile(context.checkFile, &previous)) previous = "{}";
  bool writable = os.system.replaceFileAtomically(context.checkFile, previous);
  check.facts.emplace_back("Settings folder writable", writable ? "yes" : "no");
  // Asked for only after the folder was created, so that there is a folder to ask about.
  std::optional<std::uint64_t> free = os.system.machineFacts(context.settingsFolder).freeBytes;
  // 10 x 1024 x 1024 bytes, that is 10 MB.
  constexpr std::uint64_t kLowSpace = 10ull << 20;
  // The shift by 20 turns bytes into whole megabytes and rounds down: 15000000 bytes show as 14
  // MB.
  check.facts.emplace_back("Free space", free ? std::to_string(*free >> 20) + " MB" : "not read");
  // A folder that cannot be written outweighs a full drive. Free space that could not be read
  // raises no warning.
  if (!writable) {
    set(check, CheckState::kFailed, "The settings folder cannot be written: settings and keys will not be kept.",
        "Make sure the folder above can be written (not read-only, not on a full or disconnected drive).");
  } else if (free && *free < kLowSpace) {
    set(check, CheckState::kWarning, "The drive that keeps the settings is almost full.",
        "Free some space on it, or settings may not be saved.");
  } else {
    set(check, CheckState::kOk, "The settings folder can be written.");
  }
  return check;
}

}  // namespace vistrel
