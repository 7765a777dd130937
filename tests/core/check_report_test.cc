/*
 * Builds one report with a failed, a warning and an ok check, and holds what is made of it against
 * exact text: the JSON and the plain table. The JSON is also read back, since unusableFeaturesIn
 * has to recover the features that encodeCheckReport wrote. A third output, the sentence for the
 * user, is made from a list of features and needs no report. Both tests of a whole report start
 * from sample(), so a change to its data changes the expected strings in both.
 */
#include "src/core/check_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vistrel {
namespace {

// The failed check alone names a feature, so it is the one that may come back as unusable. The
// 6.24 seconds show the rounding: both outputs print 6.2.
CheckReport sample() {
  CheckReport report{"Vistrel 0.1.0", "2026-12-17T21:52:06Z", 6.24, {}};
  report.checks.push_back(CheckResult{"magnifier",
                                      "Magnifier",
                                      CheckState::kFailed,
                                      "Another magnifier holds the screen.",
                                      "Close it.",
                                      {{"View pushed and read back", "refused"}},
                                      Feature::kMagnifier});
  report.checks.push_back(CheckResult{
      "keys", "Keys", CheckState::kWarning, "1 of 10 keys are taken.", "Record others.", {}, Feature::kNone});
  report.checks.push_back(CheckResult{
      "speech", "Speech", CheckState::kOk, "Speech works.", "", {{"Voice 1", "Zira (en-US)"}}, Feature::kNone});
  return report;
}

TEST(CheckReport, JsonKeepsEveryCheckAndReadsBackItsUnusableFeatures) {
  CheckReport report = sample();
  EXPECT_EQ(overallState(report), CheckState::kFailed);
  std::string json = encodeCheckReport(report);
  // rfind from position 0 can match only at the very start, so a result of 0 means the JSON begins
  // with this text. That fixes the order of the leading keys and the indentation of two spaces.
  EXPECT_EQ(json.rfind("{\n  \"version\": \"Vistrel 0.1.0\",\n  \"checked\": \"2026-12-17T21:52:06Z\",\n  "
                       "\"seconds\": 6.2,\n  \"state\": \"failed\",\n  \"checks\": [",
                       0),
            0u);
  EXPECT_NE(json.find("\"unusable\": \"magnifier\""), std::string::npos);
  EXPECT_NE(json.find("\"Voice 1\": \"Zira (en-US)\""), std::string::npos);
  EXPECT_EQ(unusableFeaturesIn(json), std::vector<Feature>{Feature::kMagnifier});
  // Text that is no report may give either nothing or an empty list, but never a feature.
  for (const char* text : {"", "{}", "[]", "{\"checks\":3}", "not json"}) {
    std::optional<std::vector<Feature>> features = unusableFeaturesIn(text);
    EXPECT_TRUE(!features || features->empty()) << text;
  }
  // Here an empty list is demanded: an optional without a value does not equal an empty vector, so
  // a report without checks must count as read.
  EXPECT_EQ(unusableFeaturesIn("{\"checks\":[]}"), std::vector<Feature>{});
}

TEST(CheckReport, TheTableSaysEachStateInWordsWithWhatToDo) {
  EXPECT_EQ(checkReportTable(sample()),
            "Check this PC (Vistrel 0.1.0, 2026-12-17T21:52:06Z): 3 checks, 1 failed, 1 with a warning, in 6.2 s\n"
            "  failed   Magnifier           Another magnifier holds the screen.\n"
            "                               What to do: Close it.\n"
            "  warning  Keys                1 of 10 keys are taken.\n"
            "                               What to do: Record others.\n"
            "  ok       Speech              Speech works.\n");
}

TEST(CheckReport, TheProblemNamesEachUnusableFeatureOnce) {
  EXPECT_EQ(unusableFeatureSentence(std::vector<Feature>{}), std::nullopt);
  EXPECT_EQ(unusableFeatureSentence({Feature::kKeys}),
            "Check this PC found that the keys cannot be used here: see the check on the control page.");
  // The magnifier is given twice and named once, at its first place; the rest follow in the order
  // given, with "and" before the last.
  EXPECT_EQ(unusableFeatureSentence({Feature::kMagnifier, Feature::kSpeech, Feature::kMagnifier, Feature::kKeys}),
            "Check this PC found that magnifying, speech and the keys cannot be used here: see the check on the "
            "control page.");
}

}  // namespace
}  // namespace vistrel
