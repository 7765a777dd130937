#include "src/json/exact_decimal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vistrel {
namespace {

constexpr std::uint32_t kLimbBase = 1000000000;  // nine decimal digits a limb
constexpr int kMantissaBits = 52;
constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << kMantissaBits;
constexpr std::uint64_t kFractionMask = kHiddenBit - 1;
constexpr std::uint64_t kLargestFiniteBits = 0x7FEFFFFFFFFFFFFF;
constexpr int kSmallestExponent = -1074;  // of the subnormals' last bit

// A non-negative integer in base 10^9, least significant limb first.
class BigInteger {
 public:
  explicit BigInteger(std::uint64_t value) {
    do {
      limbs_.push_back(static_cast<std::uint32_t>(value % kLimbBase));
      value /= kLimbBase;
    } while (value != 0);
  }

  // factor < 2^32: a limb times it plus the carry stays below 2^64.
  void multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
      std::uint64_t product = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(product % kLimbBase);
      carry = product / kLimbBase;
    }
    while (carry != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(carry % kLimbBase));
      carry /= kLimbBase;
    }
  }

  // Times base^exponent, in steps of base^stepExponent (which fits a factor).
  void multiplyByPower(std::uint32_t base, int exponent, int stepExponent) {
    std::uint32_t step = 1;
    for (int i = 0; i < stepExponent; ++i) step *= base;
    for (; exponent >= stepExponent; exponent -= stepExponent) multiply(step);
    std::uint32_t rest = 1;
    for (int i = 0; i < exponent; ++i) rest *= base;
    if (rest != 1) multiply(rest);
  }

  std::string digits() const {
    std::string text = std::to_string(limbs_.back());
    for (auto limb = limbs_.rbegin() + 1; limb != limbs_.rend(); ++limb) {
      char group[9];
      std::uint32_t value = *limb;
      for (int i = 8; i >= 0; --i, value /= 10) group[i] = static_cast<char>('0' + value % 10);
      text.append(group, sizeof group);
    }
    return text;
  }

 private:
  std::vector<std::uint32_t> limbs_;
};

void trimTrailingZeros(std::string& digits) {
  std::size_t end = digits.find_last_not_of('0');
  digits.erase(end == std::string::npos ? 0 : end + 1);
}

std::uint64_t bitsOf(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

double doubleOf(std::uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

struct Binary {
  std::uint64_t mantissa;
  int exponent;
};

// A positive double's bits as mantissa x 2^exponent.
Binary binaryOf(std::uint64_t bits) {
  int field = static_cast<int>(bits >> kMantissaBits);
  std::uint64_t fraction = bits & kFractionMask;
  if (field == 0) return {fraction, kSmallestExponent};
  return {fraction | kHiddenBit, field + kSmallestExponent - 1};
}

Decimal exactOfBits(std::uint64_t bits) {
  Binary binary = binaryOf(bits);
  return exactDecimal(binary.mantissa, binary.exponent);
}

// Doubles written with few digits and a small power of ten are exact in a
// double, and one multiplication or division by an exact power of ten
// rounds correctly (W. D. Clinger, "How to read floating point numbers
// accurately", 1990): almost every number a person or the page writes.
std::optional<double> fastNearest(const Decimal& decimal) {
  constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (decimal.digits.size() > 15) return std::nullopt;
  int scale = decimal.point - static_cast<int>(decimal.digits.size());
  if (scale < -22 || scale > 22) return std::nullopt;
  double whole = 0;
  for (char c : decimal.digits) whole = whole * 10 + (c - '0');
  return scale < 0 ? whole / kPowers[-scale] : whole * kPowers[scale];
}

// x to within an ulp or so, for the search to start from: the first 19
// digits scaled in extended precision (where long double has it).
long double estimate(const Decimal& x) {
  std::size_t count = std::min<std::size_t>(x.digits.size(), 19);
  long double whole = 0;
  for (std::size_t i = 0; i < count; ++i) whole = whole * 10 + (x.digits[i] - '0');
  int scale = x.point - static_cast<int>(count);
  long double power = 1;
  long double square = 10;
  for (unsigned k = static_cast<unsigned>(scale < 0 ? -scale : scale); k != 0; k >>= 1, square *= square) {
    if (k & 1) power *= square;
  }
  return scale < 0 ? whole / power : whole * power;
}

}  // namespace

Decimal exactDecimal(std::uint64_t mantissa, int binaryExponent) {
  if (mantissa == 0) return {};
  BigInteger value(mantissa);
  Decimal out;
  if (binaryExponent >= 0) {
    value.multiplyByPower(2, binaryExponent, 31);
    out.digits = value.digits();
    out.point = static_cast<int>(out.digits.size());
  } else {
    // m / 2^k = m * 5^k / 10^k
    value.multiplyByPower(5, -binaryExponent, 13);
    out.digits = value.digits();
    out.point = static_cast<int>(out.digits.size()) + binaryExponent;
  }
  trimTrailingZeros(out.digits);
  return out;
}

Decimal exactDecimal(double value) { return exactOfBits(bitsOf(std::fabs(value))); }

Decimal roundedToDigits(const Decimal& exact, int count) {
  std::size_t kept = static_cast<std::size_t>(count);
  Decimal out{exact.digits.substr(0, kept), exact.point};
  if (exact.digits.size() > kept) {
    char next = exact.digits[kept];
    bool beyondHalf = exact.digits.find_first_not_of('0', kept + 1) != std::string::npos;
    bool lastOdd = !out.digits.empty() && (out.digits.back() - '0') % 2 == 1;
    if (next > '5' || (next == '5' && (beyondHalf || lastOdd))) {
      std::size_t i = out.digits.size();
      while (i > 0 && out.digits[i - 1] == '9') out.digits[--i] = '0';
      if (i == 0) {  // 9.99 -> 10.0
        out.digits.insert(out.digits.begin(), '1');
        out.digits.pop_back();
        ++out.point;
      } else {
        ++out.digits[i - 1];
      }
    }
  }
  out.digits.resize(kept, '0');
  return out;
}

int compareDecimals(const Decimal& a, const Decimal& b) {
  bool aZero = a.digits.find_first_not_of('0') == std::string::npos;
  bool bZero = b.digits.find_first_not_of('0') == std::string::npos;
  if (aZero || bZero) return aZero == bZero ? 0 : aZero ? -1 : 1;
  if (a.point != b.point) return a.point < b.point ? -1 : 1;
  std::size_t length = std::max(a.digits.size(), b.digits.size());
  for (std::size_t i = 0; i < length; ++i) {
    char x = i < a.digits.size() ? a.digits[i] : '0';
    char y = i < b.digits.size() ? b.digits[i] : '0';
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

std::optional<double> nearestDouble(const Decimal& decimal) {
  if (decimal.digits.find_first_not_of('0') == std::string::npos) return 0.0;
  Decimal x = decimal;
  trimTrailingZeros(x.digits);
  if (std::optional<double> fast = fastNearest(x)) return fast;
  // 10^309 and more are beyond every double; below 10^-325 everything
  // rounds to zero.
  if (x.point > 309) return std::nullopt;
  if (x.point < -324) return 0.0;
  auto notAbove = [&](std::uint64_t bits) { return compareDecimals(exactOfBits(bits), x) <= 0; };
  // The largest double not above x, from an estimate an ulp or so away:
  // gallop away from the estimate until x is bracketed, then halve.
  double guess = std::fmin(static_cast<double>(estimate(x)), doubleOf(kLargestFiniteBits));
  std::uint64_t low = bitsOf(guess);
  std::uint64_t high = low;  // the first double above x, once found
  if (notAbove(low)) {
    for (std::uint64_t step = 1;; step *= 2) {
      high = step > kLargestFiniteBits + 1 - low ? kLargestFiniteBits + 1 : low + step;
      if (high > kLargestFiniteBits || !notAbove(high)) break;
      low = high;
    }
  } else {
    for (std::uint64_t step = 1;; step *= 2) {
      low = high > step ? high - step : 0;
      if (notAbove(low)) break;
      high = low;
    }
  }
  while (high - low > 1) {
    std::uint64_t middle = low + (high - low) / 2;
    (notAbove(middle) ? low : high) = middle;
  }
  // Between low and the next double: the half-way point decides.
  Binary below = binaryOf(low);
  int side = compareDecimals(x, exactDecimal(2 * below.mantissa + 1, below.exponent - 1));
  std::uint64_t bits = side < 0 ? low : side > 0 ? low + 1 : (low % 2 == 0 ? low : low + 1);
  if (bits > kLargestFiniteBits) return std::nullopt;
  return doubleOf(bits);
}

ReadBackRange::ReadBackRange(double magnitude) {
  std::uint64_t bits = bitsOf(magnitude);
  Binary value = binaryOf(bits);
  // At the bottom of a binade (but the first) the double below is half as
  // far as the one above.
  bool nearerBelow = (bits & kFractionMask) == 0 && (bits >> kMantissaBits) > 1;
  low_ = nearerBelow ? exactDecimal(4 * value.mantissa - 1, value.exponent - 2)
                     : exactDecimal(2 * value.mantissa - 1, value.exponent - 1);
  high_ = exactDecimal(2 * value.mantissa + 1, value.exponent - 1);
  inclusive_ = value.mantissa % 2 == 0;
}

bool ReadBackRange::contains(const Decimal& decimal) const {
  int fromLow = compareDecimals(decimal, low_);
  int fromHigh = compareDecimals(decimal, high_);
  return inclusive_ ? fromLow >= 0 && fromHigh <= 0 : fromLow > 0 && fromHigh < 0;
}

std::string fixedDigits(double value, int places) {
  Decimal exact = exactDecimal(value);
  // A leading zero digit, so a value below the last place can round up to it.
  exact.digits.insert(exact.digits.begin(), '0');
  ++exact.point;
  int count = exact.point + places;
  Decimal rounded = count > 0 ? roundedToDigits(exact, count) : Decimal{};
  auto digitAt = [&](int power) {  // of 10^power
    int index = rounded.point - 1 - power;
    return index >= 0 && index < static_cast<int>(rounded.digits.size())
               ? rounded.digits[static_cast<std::size_t>(index)]
               : '0';
  };
  std::string text;
  for (int power = std::max(rounded.point - 1, 0); power >= 0; --power) {
    char digit = digitAt(power);
    if (digit != '0' || !text.empty() || power == 0) text += digit;
  }
  if (places > 0) text += '.';
  for (int power = -1; power >= -places; --power) text += digitAt(power);
  return text;
}

}  // namespace vistrel
