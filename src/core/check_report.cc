/*
 * Turns a check report into indented JSON, a console table and a one-sentence warning, and reads
 * the unusable features back out of kept JSON. Results depend on the arguments alone.
 * featureName's words are both written by encodeCheckReport and matched by unusableFeaturesIn, so
 * changing one makes that feature unrecognised in files already kept; featureWords only shapes the
 * sentence.
 */
#include "src/core/check_report.h"

#include <algorithm>
#include <cmath>

#include "src/json/exact_decimal.h"
#include "src/json/json_reader.h"
#include "src/json/json_writer.h"

namespace vistrel {
namespace {

constexpr std::size_t kTitleWidth = 20;

// check.json's names of the features.
std::string_view featureName(Feature feature) {
  switch (feature) {
    case Feature::kMagnifier: return "magnifier";
    case Feature::kKeys: return "keys";
    case Feature::kSpeech: return "speech";
    case Feature::kNone: break;
  }
  return "";
}

std::string_view featureWords(Feature feature) {
  switch (feature) {
    case Feature::kMagnifier: return "magnifying";
    case Feature::kKeys: return "the keys";
    case Feature::kSpeech: return "speech";
    case Feature::kNone: break;
  }
  return "";
}

}  // namespace

std::string_view checkStateWord(CheckState state) {
  switch (state) {
    case CheckState::kOk: return "ok";
    case CheckState::kWarning: return "warning";
    case CheckState::kFailed: return "failed";
  }
  // A value outside the enumeration reads as the worst state rather than passing for a good one.
  return "failed";
}

CheckState overallState(const CheckReport& report) {
  CheckState worst = CheckState::kOk;
  // std::max compares the enumerators by value, so CheckState has to stay ordered from best to
  // worst. A report without checks is kOk.
  for (const CheckResult& check : report.checks) worst = std::max(worst, check.state);
  return worst;
}

std::string encodeCheckReport(const CheckReport& report) {
  JsonWriter writer(JsonWriter::Style::kIndented);
  writer.beginObject();
  writer.key("version");
  writer.string(report.version);
  writer.key("checked");
  writer.string(report.checked);
  writer.key("seconds");
  // Kept to tenths: 12.34 becomes 123.4, rounds to 123 and is divided back to 12.3.
  writer.number(std::round(report.seconds * 10) / 10);
  writer.key("state");
  writer.string(checkStateWord(overallState(report)));
  writer.key("checks");
  writer.beginArray();
  for (const CheckResult& check : report.checks) {
    writer.beginObject();
    writer.key("id");
    writer.string(check.id);
    writer.key("title");
    writer.string(check.title);
    writer.key("state");
    writer.string(checkStateWord(check.state));
    writer.key("sentence");
    writer.string(check.sentence);
    writer.key("advice");
    writer.string(check.advice);
    writer.key("unusable");
    // Written only for a failed check, whatever the field holds, because unusableFeaturesIn reads
    // this member without looking at the state.
    writer.string(check.state == CheckState::kFailed ? featureName(check.unusable) : "");
    writer.key("facts");
    writer.beginObject();
    for (const auto& [name, value] : check.facts) {
      writer.key(name);
      writer.string(value);
    }
    writer.endObject();
    writer.endObject();
  }
  writer.endArray();
  writer.endObject();
  return writer.release();
}

std::string checkReportTable(const CheckReport& report) {
  std::size_t failed = 0, warnings = 0;
  for (const CheckResult& check : report.checks) {
    // Each comparison adds 1 when true and 0 when false.
    failed += check.state == CheckState::kFailed;
    warnings += check.state == CheckState::kWarning;
  }
  std::string table = "Check this PC (" + report.version + ", " + report.checked +
                      "): " + std::to_string(report.checks.size()) + " checks, " + std::to_string(failed) +
                      " failed, " + std::to_string(warnings) + " with a warning, in " + fixedDigits(report.seconds, 1) +
                      " s\n";
  for (const CheckResult& check : report.checks) {
    std::string state(checkStateWord(check.state));
    std::string title = check.title;
    // The state fills nine columns and the title kTitleWidth: "ok" is followed by 7 spaces,
    // "Magnifier" by 20 - 9 = 11. A title of 20 bytes or more gets one space, as the unsigned
    // subtraction would give none or wrap. The state has no such guard, so a new state word must
    // stay under nine bytes.
    table += "  " + state + std::string(9 - state.size(), ' ') + title +
             std::string(title.size() < kTitleWidth ? kTitleWidth - title.size() : 1, ' ') + check.sentence + "\n";
    // 11 is the two leading spaces and the nine state columns, so the advice starts under the
    // sentence.
    if (!check.advice.empty()) table += std::string(11 + kTitleWidth, ' ') + "What to do: " + check.advice + "\n";
  }
  return table;
}

std::optional<std::string> unusableFeatureSentence(const CheckReport& report) {
  std::vector<Feature> features;
  for (const CheckResult& check : report.checks) {
    // Two checks can name the same feature; the overload for a list drops the repeat.
    if (check.state == CheckState::kFailed && check.unusable != Feature::kNone) features.push_back(check.unusable);
  }
  return unusableFeatureSentence(features);
}

std::optional<std::string> unusableFeatureSentence(const std::vector<Feature>& features) {
  std::vector<std::string_view> words;
  for (Feature feature : features) {
    std::string_view word = featureWords(feature);
    // kNone has no words and is skipped, and a repeated feature is named once, at its first place.
    if (!word.empty() && std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
  }
  if (words.empty()) return std::nullopt;
  std::string list;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // The last word is joined with "and", those before it with commas: three give "magnifying, the
    // keys and speech", two give "the keys and speech".
    if (i > 0) list += i + 1 == words.size() ? " and " : ", ";
    list += words[i];
  }
  return "Check this PC found that " + list + " cannot be used here: see the check on the control page.";
}

std::optional<std::vector<Feature>> unusableFeaturesIn(std::string_view checkJson) {
  // The report's top object, its checks, each check and its members.
  constexpr std::size_t kReportDepth = 3;
  std::optional<JsonValue> document = parseWholeJson(checkJson, kReportDepth);
  if (!document || !document->isObject()) return std::nullopt;
  // Gives the first member of that name. The pointer leads into document, so it is good only while
  // document lives.
  auto member = [](const JsonValue& object, std::string_view key) -> const JsonValue* {
    for (const JsonMember& m : object.members) {
      if (m.key == key) return &m.value;
    }
    return nullptr;
  };
  const JsonValue* checks = member(*document, "checks");
  if (!checks || !checks->isArray()) return std::nullopt;
  std::vector<Feature> features;
  for (const JsonValue& check : checks->items) {
    const JsonValue* unusable = check.isObject() ? member(check, "unusable") : nullptr;
    // One malformed check is passed over and the others still count; only a missing checks array
    // makes the text no report.
    if (!unusable || !unusable->isString()) continue;
    for (Feature feature : {Feature::kMagnifier, Feature::kKeys, Feature::kSpeech}) {
      if (unusable->string == featureName(feature)) features.push_back(feature);
    }
  }
  // An empty list means a report that found nothing unusable, which differs from nullopt. A
  // feature named by two checks is in the list twice.
  return features;
}

}  // namespace vistrel
