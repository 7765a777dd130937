// Numbers read and written without the C library, against the host's
// correctly rounding std::from_chars, std::to_chars and printf.
#include "src/json/exact_decimal.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "src/json/json_reader.h"
#include "src/json/json_writer.h"

namespace vistrel {
namespace {

// What the reader makes of a JSON number.
double readNumber(const std::string& text) {
  std::optional<JsonValue> value = parseWholeJson("[" + text + "]");
  EXPECT_TRUE(value) << text;
  return value ? value->items.at(0).number : -1;
}

// The host's correctly rounded reading, or 0 outside the normal range.
double hostReading(const std::string& text) {
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_EQ(end, text.data() + text.size()) << text;
  if (error != std::errc() || (value != 0 && std::fabs(value) < DBL_MIN)) return 0;
  return value;
}

void expectSameBits(double a, double b, const std::string& why) {
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << why << ": " << a << " vs " << b;
}

TEST(ExactDecimal, ReadsTheNearestDouble) {
  struct Case {
    const char* text;
    double value;
  };
  for (const Case& c : std::vector<Case>{
           {"1.25", 1.25},
           {"-0", -0.0},
           {"0.1", 0.1},
           {"2.5e-3", 0.0025},
           {"9007199254740993", 9007199254740992.0},  // a tie: the even mantissa
           {"9007199254740995", 9007199254740996.0},
           {"9007199254740993.0000000000000000001", 9007199254740994.0},        // just past the tie
           {"0.1000000000000000055511151231257827021181583404541015625", 0.1},  // 0.1's exact value
           {"1.7976931348623157e308", DBL_MAX},
           {"1.7976931348623158e308", DBL_MAX},
           {"1.8e308", 0},  // beyond every double
           {"1797693134862315807937289714053034150799341327100378269361737789804449682927647509466490179775872070963302"
            "8641669288791094655554785194040263065748867150582068190890200070838367627385484581771153176447573027006985"
            "5571366959622842914819860834936475292719074168444365510704342711559699508093042880177904174497792",
            0},  // the overflow tie
           {"2.2250738585072014e-308", DBL_MIN},
           {"2.2250738585072011e-308", 0},  // rounds below the smallest normal double
           {"4.9e-324", 0},
           {"1e-400", 0},
           {"1e400", 0},
           {"123456789012345678901234567890", 1.2345678901234568e29},
           {"0.000001e6", 1},
           {"100000000000000000000000e-22", 10},
       }) {
    expectSameBits(readNumber(c.text), c.value, c.text);
  }
}

TEST(ExactDecimal, ReadsAsTheHostOnRandomDigits) {
  std::mt19937_64 random(20261217);
  for (int i = 0; i < 4000; ++i) {
    // Random doubles written three ways, then random digit strings.
    std::uint64_t bits = random() & 0x7FFFFFFFFFFFFFFF;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value)) continue;
    char buffer[64];
    for (const char* format : {"%.17e", "%.16e", "%.25e"}) {
      std::snprintf(buffer, sizeof buffer, format, value);
      expectSameBits(readNumber(buffer), hostReading(buffer), buffer);
    }
    std::string digits = std::to_string(random() % 1000000000000000000ull) + std::to_string(random() % 1000);
    std::string text =
        digits.substr(0, 1 + random() % digits.size()) + "e" + std::to_string(static_cast<int>(random() % 660) - 340);
    expectSameBits(readNumber(text), hostReading(text), text);
  }
}

TEST(ExactDecimal, WritesAsToCharsOnRandomDoubles) {
  std::mt19937_64 random(1217);
  for (int i = 0; i < 4000; ++i) {
    std::uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value)) continue;
    char buffer[400];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr;
    ASSERT_EQ(formatJsonNumber(value), std::string(buffer, end)) << value;
  }
}

TEST(ExactDecimal, FixedPlacesAsPrintf) {
  std::vector<double> values = {0,     0.5,  1.5,  2.5,  0.125, 0.375, 9.995, 0.05,  1.005,
                                99.99, 1e-9, 1e21, 0.25, 3.0,   1.75,  2.345, 0.045, 5e-324};
  std::mt19937_64 random(17);
  for (int i = 0; i < 2000; ++i)
    values.push_back(std::ldexp(static_cast<double>(random() % 100000000), -(int)(random() % 40)));
  for (double value : values) {
    for (int places = 0; places <= 4; ++places) {
      char buffer[400];
      std::snprintf(buffer, sizeof buffer, "%.*f", places, value);
      ASSERT_EQ(fixedDigits(value, places), buffer) << value << " to " << places;
    }
  }
}

}  // namespace
}  // namespace vistrel
