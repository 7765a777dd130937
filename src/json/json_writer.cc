#include "src/json/json_writer.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "src/base/utf8.h"

namespace vistrel {
namespace {

const char kHex[] = "0123456789abcdef";

void appendUnicodeEscape(std::string& out, unsigned code) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 0xF];
}

// Printable ASCII that goes out as it is.
bool isPlain(unsigned char c) {
  return c >= 0x20 && c < 0x80 && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&';
}

}  // namespace

void appendJsonString(std::string& out, std::string_view value) {
  out += '"';
  for (std::size_t i = 0; i < value.size();) {
    // Runs of plain characters are copied whole.
    std::size_t run = i;
    while (run < value.size() && isPlain(static_cast<unsigned char>(value[run]))) ++run;
    if (run > i) {
      out.append(value.data() + i, run - i);
      i = run;
      continue;
    }
    unsigned char c = static_cast<unsigned char>(value[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '<':
        case '>':
        case '&': appendUnicodeEscape(out, c); break;
        default:
          if (c < 0x20) {
            appendUnicodeEscape(out, c);
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    std::size_t length = decodeUtf8(value, i).length;
    if (length == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    std::string_view sequence = value.substr(i, length);
    if (sequence == "\xE2\x80\xA8") {
      out += "\\u2028";
    } else if (sequence == "\xE2\x80\xA9") {
      out += "\\u2029";
    } else {
      out += sequence;
    }
    i += length;
  }
  out += '"';
}

namespace {

// A decimal d.ddd x 10^exponent with its significant digits, no sign.
struct Decimal {
  std::string digits;
  int exponent = 0;
};

bool readsBackAs(const Decimal& decimal, bool negative, double value) {
  std::string text = negative ? "-" : "";
  text += decimal.digits.substr(0, 1) + "." + decimal.digits.substr(1) + "e" + std::to_string(decimal.exponent);
  return std::strtod(text.c_str(), nullptr) == value;
}

// The next decimal of as many digits above (step 1) or below (step -1).
Decimal neighbour(Decimal decimal, int step) {
  std::string& d = decimal.digits;
  std::size_t i = d.size();
  while (i-- > 0) {
    if (step > 0 && d[i] == '9') {
      d[i] = '0';
    } else if (step < 0 && d[i] == '0') {
      d[i] = '9';
    } else {
      d[i] = static_cast<char>(d[i] + step);
      break;
    }
  }
  if (step > 0 && i == static_cast<std::size_t>(-1)) {  // 9.99 -> 10.0
    d.insert(d.begin(), '1');
    d.pop_back();
    ++decimal.exponent;
  } else if (d[0] == '0') {  // 1.00 -> 0.99: 9.99 one power lower
    d.erase(d.begin());
    d.push_back('9');
    --decimal.exponent;
  }
  return decimal;
}

// The fewest significant digits that read back as the (finite, non-zero)
// value, nearest to it among those of that length: what std::to_chars
// finds. For each length the correctly rounded decimal is tried, then its
// two neighbours, since near a power of two the values that read back need
// not lie evenly about the value.
Decimal shortestDecimal(double value) {
  bool negative = value < 0;
  char scientific[32];
  Decimal decimal;
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(scientific, sizeof scientific, "%.*e", precision - 1, negative ? -value : value);
    std::string_view text(scientific);
    std::size_t mark = text.find('e');
    decimal.digits.clear();
    for (char c : text.substr(0, mark)) {
      if (c >= '0' && c <= '9') decimal.digits += c;
    }
    decimal.exponent = std::atoi(text.data() + mark + 1);
    if (readsBackAs(decimal, negative, value)) return decimal;
    for (int step : {1, -1}) {
      Decimal other = neighbour(decimal, step);
      if (readsBackAs(other, negative, value)) return other;
    }
  }
  return decimal;  // 17 digits always read back
}

}  // namespace

// The printf family, which the program links anyway, finds the digits;
// the text is the one std::to_chars(double, fixed) writes, without the
// 170 KB of tables that call links.
std::string formatJsonNumber(double value) {
  if (!std::isfinite(value)) return "0";
  if (value == 0) return std::signbit(value) ? "-0" : "0";
  Decimal decimal = shortestDecimal(value);
  std::string& digits = decimal.digits;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  int wholeDigits = decimal.exponent + 1;
  if (wholeDigits > 0 && static_cast<std::size_t>(wholeDigits) >= digits.size()) {
    // A whole number: its exact digits (as short as the digits padded with
    // zeros, and nearer the value), which "%.0f" writes.
    char whole[320];
    std::snprintf(whole, sizeof whole, "%.0f", value);
    return whole;
  }
  std::string out = value < 0 ? "-" : "";
  if (wholeDigits <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-wholeDigits), '0');
    out += digits;
  } else {
    out += digits.substr(0, static_cast<std::size_t>(wholeDigits));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(wholeDigits));
  }
  return out;
}

void JsonWriter::newline() {
  out_ += '\n';
  out_.append(open_.size() * 2, ' ');
}

void JsonWriter::beforeValue() {
  if (open_.empty() || !open_.back().array) return;  // after a key, or alone
  if (open_.back().hasItems) out_ += ',';
  open_.back().hasItems = true;
  if (style_ == Style::kIndented) newline();
}

void JsonWriter::close(char bracket) {
  bool hadItems = open_.back().hasItems;
  open_.pop_back();
  if (style_ == Style::kIndented && hadItems) newline();
  out_ += bracket;
}

void JsonWriter::beginObject() {
  beforeValue();
  out_ += '{';
  open_.push_back({false, false});
}

void JsonWriter::endObject() { close('}'); }

void JsonWriter::beginArray() {
  beforeValue();
  out_ += '[';
  open_.push_back({true, false});
}

void JsonWriter::endArray() { close(']'); }

void JsonWriter::key(std::string_view name) {
  if (open_.back().hasItems) out_ += ',';
  open_.back().hasItems = true;
  if (style_ == Style::kIndented) newline();
  appendJsonString(out_, name);
  out_ += style_ == Style::kIndented ? ": " : ":";
}

void JsonWriter::string(std::string_view value) {
  beforeValue();
  appendJsonString(out_, value);
}

void JsonWriter::boolean(bool value) {
  beforeValue();
  out_ += value ? "true" : "false";
}

void JsonWriter::number(double value) {
  beforeValue();
  out_ += formatJsonNumber(value);
}

}  // namespace vistrel
