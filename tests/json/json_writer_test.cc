#include "src/json/json_writer.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <vector>

namespace vistrel {
namespace {

std::string jsonQuoted(std::string_view value) {
  std::string out;
  appendJsonString(out, value);
  return out;
}

TEST(JsonString, EscapesLikeTheDocumentsRequire) {
  EXPECT_EQ(jsonQuoted("plain"), "\"plain\"");
  EXPECT_EQ(jsonQuoted("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(jsonQuoted("<b>&amp;"), "\"\\u003cb\\u003e\\u0026amp;\"");
  EXPECT_EQ(jsonQuoted("\n\r\t\b\f"), "\"\\n\\r\\t\\b\\f\"");
  EXPECT_EQ(jsonQuoted(std::string("\x01\x1f", 2)), "\"\\u0001\\u001f\"");
  EXPECT_EQ(jsonQuoted("\xE2\x80\xA8\xE2\x80\xA9"), "\"\\u2028\\u2029\"");
  EXPECT_EQ(jsonQuoted("caf\xC3\xA9 \xF0\x9F\x98\x80"), "\"caf\xC3\xA9 \xF0\x9F\x98\x80\"");
  EXPECT_EQ(jsonQuoted("bad\xFF\xC3"), "\"bad\\ufffd\\ufffd\"");
  EXPECT_EQ(jsonQuoted("\xED\xA0\x80"), "\"\\ufffd\\ufffd\\ufffd\"") << "an encoded surrogate is invalid";
}

TEST(JsonNumber, ShortestWithoutExponent) {
  struct Case {
    double value;
    const char* text;
  };
  for (const Case& c : std::vector<Case>{
           {1.0, "1"},
           {2.5, "2.5"},
           {12.0, "12"},
           {0.1, "0.1"},
           {1.5, "1.5"},
           {11.5, "11.5"},
           {-0.0, "-0"},
           {-2.5, "-2.5"},
           {3.0000000000000004, "3.0000000000000004"},
           {1e-7, "0.0000001"},
           {1e21, "1000000000000000000000"},
           {123456789012345678.0, "123456789012345680"},
           {1e23, "99999999999999991611392"},
           {5e-324,
            "0.000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
            "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
            "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
            "000000000000000000000000000000000005"},
           {std::nan(""), "0"},
           {HUGE_VAL, "0"},
       }) {
    EXPECT_EQ(formatJsonNumber(c.value), c.text) << c.text;
  }
  // Near a power of two the decimals that read back lie unevenly about the
  // value: each power, and the doubles on either side, as std::to_chars.
  auto toChars = [](double value) {
    char buffer[400];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr;
    return std::string(buffer, end);
  };
  for (int power = -1074; power <= 1023; ++power) {
    double value = std::ldexp(1.0, power);
    for (double near : {value, std::nextafter(value, 0.0), std::nextafter(value, HUGE_VAL)}) {
      if (std::isfinite(near)) {
        EXPECT_EQ(formatJsonNumber(near), toChars(near)) << power;
      }
    }
  }
  // Every zoom the program can reach, and the same text as std::to_chars.
  for (int tenths = -200; tenths <= 200; ++tenths) {
    double value = tenths / 10.0;
    char buffer[64];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr;
    EXPECT_EQ(formatJsonNumber(value), std::string(buffer, end)) << value;
  }
}

TEST(JsonWriter, CompactAndIndentedNesting) {
  for (auto style : {JsonWriter::Style::kCompact, JsonWriter::Style::kIndented}) {
    JsonWriter writer(style);
    writer.beginObject();
    writer.key("a");
    writer.beginObject();
    writer.key("b");
    writer.boolean(true);
    writer.endObject();
    writer.key("c");
    writer.beginObject();
    writer.endObject();
    writer.key("d");
    writer.number(2.5);
    writer.endObject();
    EXPECT_EQ(writer.text(), style == JsonWriter::Style::kCompact
                                 ? "{\"a\":{\"b\":true},\"c\":{},\"d\":2.5}"
                                 : "{\n  \"a\": {\n    \"b\": true\n  },\n  \"c\": {},\n  \"d\": 2.5\n}");
  }
}

}  // namespace
}  // namespace vistrel
