// The reader as the key rules need it: documents as written, repeats and
// all, without recursion.
#include "src/json/json_reader.h"

#include <gtest/gtest.h>

#include "src/ui/control/action_request.h"

#include "src/core/settings_codec.h"
#include "src/ui/control/api.h"

namespace vistrel {
namespace {

TEST(JsonReader, TheKeyRulesApplyToTheDocumentAsWritten) {
  struct Case {
    const char* why;
    std::string document;
    std::optional<std::string> filter;  // nothing: the document is undecodable
  };
  std::string deep = R"({"other":)" + std::string(100, '[') + std::string(100, ']') + R"(,"filterMode":"amberNight"})";
  for (const Case& c : std::vector<Case>{
           {"the later value counts", R"({"filterMode":"a","FilterMode":"b","filterMode":"c"})", "c"},
           {"a wrong-typed repeat", R"({"filterMode":5,"filterMode":"grayscale"})", std::nullopt},
           {"a lone surrogate", R"({"filterMode":"\ud800x"})", "\xEF\xBF\xBDx"},
           {"a low surrogate first", R"({"filterMode":"\udc00\ud83d\ude00"})", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
           {"an unknown member nested deep", deep, "amberNight"},
           {"long s", "{\"filterMode\":\"x\",\"FILTERMODE\":\"y\",\"\xC5\xBFpokenCues\":true}", "y"},
       }) {
    std::optional<StageConfig> decoded = decodeStageConfig(c.document);
    ASSERT_EQ(decoded.has_value(), c.filter.has_value()) << c.why;
    if (decoded) {
      EXPECT_EQ(decoded->filter, *c.filter) << c.why;
    }
  }
  std::optional<StageConfig> folded = decodeStageConfig(
      "{\"spo\xE2\x84\xAA"
      "enCues\":true,\"\xC5\xBFpokenCues\":true}");
  ASSERT_TRUE(folded);
  EXPECT_TRUE(folded->spokenCues) << "Kelvin sign and long s fold to k and s";
  std::optional<StageConfig> overlong = decodeStageConfig("{\"\xC1\xB3pokenCues\":true}");
  ASSERT_TRUE(overlong);
  EXPECT_FALSE(overlong->spokenCues) << "an overlong \"s\" is no s";
  EXPECT_EQ(decodeActionRequest(R"({"action":"zoomIn","Action":"zoomOut","action":"zoomIn"})").action, "zoomIn");
}

TEST(JsonReader, GrammarAndDepth) {
  EXPECT_TRUE(parseWholeJson(" {\"a\":[1,-2.5e3,true,false,null,\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\"]} \n"));
  for (const char* bad :
       {"{", "[1,]", "{\"a\" 1}", "01", "1.", "-", "\"\\x\"", "\"\x01\"", "tru", "{\"a\":1,}", "[] []"}) {
    EXPECT_FALSE(parseWholeJson(bad)) << bad;
  }
  EXPECT_TRUE(parseFirstJson("[] []"));
  EXPECT_TRUE(parseFirstJson("{\"a\":1} trailing"));
  EXPECT_FALSE(parseFirstJson("  x"));
  std::string deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_TRUE(parseWholeJson(deep)) << "no recursion, no stack overflow";
  EXPECT_FALSE(parseWholeJson(std::string(100000, '['))) << "unclosed";
  std::optional<JsonValue> kept = parseWholeJson(R"({"keys":["F3",["x"],{"y":1}]})");
  ASSERT_TRUE(kept);
  const JsonValue& keys = kept->members[0].value;
  ASSERT_EQ(keys.items.size(), 3u);
  EXPECT_EQ(keys.items[0].string, "F3");
  EXPECT_TRUE(keys.items[1].isArray());
  EXPECT_TRUE(keys.items[1].items.empty()) << "deeper than two levels: only the kind is kept";
}

}  // namespace
}  // namespace vistrel
