#include "src/json/json_writer.h"

#include <cmath>
#include <cstdint>

#include "src/base/padded_digits.h"
#include "src/base/utf8.h"
#include "src/json/exact_decimal.h"

namespace vistrel {
namespace {

void appendUnicodeEscape(std::string& out, unsigned code) { out += "\\u" + paddedHex(code, 4); }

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
    ++decimal.point;
  } else if (d[0] == '0') {  // 1.00 -> 0.99: 9.99 one power lower
    d.erase(d.begin());
    d.push_back('9');
    --decimal.point;
  }
  return decimal;
}

// The fewest significant digits that read back as the (finite, non-zero)
// value, nearest to it among those of that length: what std::to_chars
// finds. For each length the correctly rounded decimal is tried, then its
// two neighbours, since near a power of two the values that read back need
// not lie evenly about the value.
Decimal shortestDecimal(double value) {
  Decimal exact = exactDecimal(value);
  ReadBackRange readsBack(std::fabs(value));
  Decimal decimal;
  for (int precision = 1; precision <= 17; ++precision) {
    decimal = roundedToDigits(exact, precision);
    if (readsBack.contains(decimal)) return decimal;
    for (int step : {1, -1}) {
      Decimal other = neighbour(decimal, step);
      if (readsBack.contains(other)) return other;
    }
  }
  return decimal;  // 17 digits always read back
}

}  // namespace

// The text std::to_chars(double, fixed) writes, without the 170 KB of
// tables that call links.
std::string formatJsonNumber(double value) {
  if (!std::isfinite(value)) return "0";
  if (value == 0) return std::signbit(value) ? "-0" : "0";
  Decimal decimal = shortestDecimal(value);
  std::string& digits = decimal.digits;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = value < 0 ? "-" : "";
  int wholeDigits = decimal.point;
  if (wholeDigits > 0 && static_cast<std::size_t>(wholeDigits) >= digits.size()) {
    // A whole number: its exact digits (as short as the digits padded with
    // zeros, and nearer the value).
    return out + fixedDigits(value, 0);
  }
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
