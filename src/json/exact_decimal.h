// Exact conversions between doubles and decimals, without the C library's
// printf and strtod: a finite double is a finite decimal, so its digits are
// found with a big integer; a decimal is read by finding, among the doubles,
// the one it is nearest to by comparing exact digits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vistrel {

// 0.d1d2d3... x 10^point: `digits` has no leading zero and, as produced
// here, no trailing zero; zero is empty digits. Sign kept by the caller.
struct Decimal {
  std::string digits;
  int point = 0;
};

// The exact value of mantissa x 2^binaryExponent.
Decimal exactDecimal(std::uint64_t mantissa, int binaryExponent);
// The exact value of a finite double's magnitude.
Decimal exactDecimal(double value);

// `exact` rounded to `count` significant digits (count >= 1), halves to an
// even last digit, padded with zeros to exactly `count` digits.
Decimal roundedToDigits(const Decimal& exact, int count);

// -1, 0 or 1 as a < b, a == b, a > b (both as produced here, or with
// trailing zeros trimmed).
int compareDecimals(const Decimal& a, const Decimal& b);

// The double nearest `decimal` (ties to an even mantissa), positive; none
// when it lies beyond the largest double or below the smallest normal one.
std::optional<double> nearestDouble(const Decimal& decimal);

// The decimals that read back as a positive finite double (nearestDouble
// gives that double for them): those between the half-way points to its
// neighbours, the half-way points included when its mantissa is even,
// since a tie rounds to the even one.
class ReadBackRange {
 public:
  explicit ReadBackRange(double magnitude);
  bool contains(const Decimal& decimal) const;

 private:
  Decimal low_;
  Decimal high_;
  bool inclusive_ = false;
};

// |value| with exactly `places` digits after the point, rounded halves to
// even on the exact value, as printf's "%.Nf" writes it (without a sign).
std::string fixedDigits(double value, int places);

}  // namespace vistrel
