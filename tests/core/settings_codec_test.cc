/*
 * Checks how the settings code turns a home directory into the path of the config file, and how it
 * reads names it does not know. The first test runs joinPath over a table of Windows home
 * directories, each followed by the same three segments. The second starts with FilterChoice
 * alone, then sends an unknown engine name through a whole decode and encode of StageConfig.
 */
#include "src/core/settings_codec.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vistrel {
namespace {

TEST(JoinPath, KeepsWindowsRootsWhole) {
  struct Case {
    std::string home;
    std::string expected;
  };
  const std::vector<std::string> rest = {".config", "vistrel", "config.json"};
  for (const Case& c : std::vector<Case>{
           {"C:\\Users\\me", "C:\\Users\\me\\.config\\vistrel\\config.json"},
           {"C:\\Users\\me\\\\.\\", "C:\\Users\\me\\.config\\vistrel\\config.json"},
           {"\\\\srv\\shr\\me", "\\\\srv\\shr\\me\\.config\\vistrel\\config.json"},
           {"\\\\srv\\shr", "\\\\srv\\shr\\.config\\vistrel\\config.json"},
           {"\\\\srv\\shr\\me\\..\\..\\x", "\\\\srv\\shr\\x\\.config\\vistrel\\config.json"},
           {"//srv/shr/me", "\\\\srv\\shr\\me\\.config\\vistrel\\config.json"},
           {"\\\\?\\C:\\Users\\me", "\\\\?\\C:\\Users\\me\\.config\\vistrel\\config.json"},
           {"\\\\?\\UNC\\srv\\shr\\me", "\\\\?\\UNC\\srv\\shr\\me\\.config\\vistrel\\config.json"},
           {"\\Users\\me", "\\Users\\me\\.config\\vistrel\\config.json"},
       }) {
    // The home goes in as one part that holds separators itself, so joinPath has to tidy inside a
    // part as well as between parts. In \\srv\shr\me\..\..\x the first ".." removes "me" and the
    // second has nothing left to remove, because server and share belong to the root.
    std::vector<std::string> parts = {c.home};
    parts.insert(parts.end(), rest.begin(), rest.end());
    EXPECT_EQ(joinPath(parts, '\\'), c.expected) << c.home;
  }
  EXPECT_EQ(joinPath({"/home/me//./", ".config"}, '/'), "/home/me/.config");
}

// A known name becomes its value; any other text stays as it came (empty
// included), compares by its bytes and is written back unchanged.
TEST(Choice, KnownNamesAreValuesAndOtherTextIsKept) {
  struct Case {
    const char* text;
    Filter value;
  };
  for (const Case& c :
       {Case{"normal", Filter::kNormal}, Case{"grayscale", Filter::kGrayscale}, Case{"Grayscale", Filter::kUnknown},
        Case{"", Filter::kUnknown}, Case{"warp", Filter::kUnknown}}) {
    FilterChoice choice(c.text);
    EXPECT_EQ(choice.value(), c.value) << c.text;
    EXPECT_EQ(choice.text(), c.text);
    EXPECT_EQ(choice.known(), c.value != Filter::kUnknown) << c.text;
  }
  // Both sides have the value kUnknown, so a comparison by value alone would call them equal.
  EXPECT_NE(FilterChoice("warp"), FilterChoice("weft")) << "two unknown names differ";
  EXPECT_EQ(FilterChoice(Filter::kAmberNight), FilterChoice("amberNight"));

  std::optional<StageConfig> config = decodeStageConfig(R"({"engineMode":"warp","fitMode":"fitHorizontalWidth"})");
  ASSERT_TRUE(config);
  EXPECT_EQ(config->engine.value(), Engine::kUnknown);
  EXPECT_EQ(config->fitMode, FitMode::kFitHorizontalWidth);
  EXPECT_NE(encodeStageConfig(*config).find("\"engineMode\": \"warp\""), std::string::npos)
      << encodeStageConfig(*config);
}

}  // namespace
}  // namespace vistrel
