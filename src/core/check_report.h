// What "Check this PC" found: each check's state, one sentence a person
// understands, what to do where there is something, and the facts it read.
// The report is shown as a table (the console, the control page) and kept
// as JSON (check.json). It names monitors and voices, never a window's
// title, a user's name or a path outside the settings folder. Pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vistrel {

enum class CheckState { kOk, kWarning, kFailed };

// "ok", "warning", "failed": the report's words for the states.
std::string_view checkStateWord(CheckState state);

// A main feature a failed check leaves unusable.
enum class Feature { kNone, kMagnifier, kKeys, kSpeech };

struct CheckResult {
  std::string id;     // "magnifier"
  std::string title;  // "Magnifier"
  CheckState state = CheckState::kOk;
  std::string sentence;                                    // what was found
  std::string advice;                                      // what to do; empty when nothing
  std::vector<std::pair<std::string, std::string>> facts;  // in the order read
  Feature unusable = Feature::kNone;                       // set only on a failure
};

struct CheckReport {
  std::string version;  // "Vistrel 1.2.3"
  std::string checked;  // when, "2026-12-17T21:52:06Z"
  double seconds = 0;   // how long it took
  std::vector<CheckResult> checks;
};

// The worst state of the report's checks.
CheckState overallState(const CheckReport& report);

// The report as check.json holds it, indented, members in a fixed order.
std::string encodeCheckReport(const CheckReport& report);
// The features a kept report found unusable, read back from check.json's
// text (each check's "unusable"); nothing when the text is no report.
std::optional<std::vector<Feature>> unusableFeaturesIn(std::string_view checkJson);

// The report as the console shows it: a heading line, then one line a check
// ("ok       Magnifier   The magnifier works."), its advice on the next.
std::string checkReportTable(const CheckReport& report);

// What the status line and the tray tip say while a main feature is
// unusable; nothing when none is.
std::optional<std::string> unusableFeatureSentence(const CheckReport& report);
std::optional<std::string> unusableFeatureSentence(const std::vector<Feature>& features);

}  // namespace vistrel
