#include "src/json/json_reader.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "src/base/utf8.h"
#include "src/json/exact_decimal.h"

namespace vistrel {
namespace {

class Reader {
 public:
  Reader(std::string_view text, std::size_t keptDepth) : text_(text), keptDepth_(keptDepth) {}

  // The first value; *end is where it ended.
  std::optional<JsonValue> read(std::size_t* end) {
    JsonValue root;
    skipSpace();
    if (!value(&root, 0)) return std::nullopt;
    // Containers are read without recursion: each open one is a frame.
    while (!stack_.empty()) {
      if (!step()) return std::nullopt;
    }
    *end = pos_;
    return root;
  }

  void skipSpace() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r')) {
      ++pos_;
    }
  }

 private:
  struct Frame {
    bool object;
    bool first = true;  // nothing read inside yet
    JsonValue* kept;    // where its contents go, or nullptr beyond keptDepth_
    std::size_t depth;  // of the container itself
  };

  bool at(char c) const { return pos_ < text_.size() && text_[pos_] == c; }

  // Reads one value at pos_ into *out (nullptr: check it only). A container
  // is opened as a frame and read by step().
  bool value(JsonValue* out, std::size_t depth) {
    if (pos_ >= text_.size()) return false;
    char c = text_[pos_];
    JsonValue scratch;
    JsonValue& v = out ? *out : scratch;
    if (c == '{' || c == '[') {
      if (depth >= kMaxJsonDepth) return false;
      ++pos_;
      v.kind = c == '{' ? JsonValue::Kind::kObject : JsonValue::Kind::kArray;
      stack_.push_back(Frame{c == '{', true, out && depth < keptDepth_ ? out : nullptr, depth});
      return true;
    }
    if (c == '"') {
      v.kind = JsonValue::Kind::kString;
      return string(out ? &v.string : nullptr);
    }
    if (literal("true")) {
      v.kind = JsonValue::Kind::kBool;
      v.boolean = true;
      return true;
    }
    if (literal("false")) {
      v.kind = JsonValue::Kind::kBool;
      return true;
    }
    if (literal("null")) return true;
    v.kind = JsonValue::Kind::kNumber;
    return number(&v.number);
  }

  // One move inside the innermost open container.
  bool step() {
    Frame& frame = stack_.back();
    skipSpace();
    char closer = frame.object ? '}' : ']';
    if (at(closer) && frame.first) {
      ++pos_;
      stack_.pop_back();
      return true;
    }
    if (!frame.first) {
      if (at(closer)) {
        ++pos_;
        stack_.pop_back();
        return true;
      }
      if (!at(',')) return false;
      ++pos_;
      skipSpace();
    }
    frame.first = false;
    std::size_t depth = frame.depth + 1;
    JsonValue* slot = nullptr;
    if (frame.object) {
      std::string key;
      if (!at('"') || !string(frame.kept ? &key : nullptr)) return false;
      skipSpace();
      if (!at(':')) return false;
      ++pos_;
      skipSpace();
      if (frame.kept) {
        frame.kept->members.push_back(JsonMember{std::move(key), JsonValue{}});
        slot = &frame.kept->members.back().value;
      }
    } else if (frame.kept) {
      frame.kept->items.emplace_back();
      slot = &frame.kept->items.back();
    }
    // value() may push a frame and so move the stack: frame is not used after.
    return value(slot, depth);
  }

  bool literal(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  bool number(double* out) {
    bool negative = at('-');
    if (negative) ++pos_;
    auto digit = [&] { return pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9'; };
    // 0.d1d2... x 10^point, leading zeros left out.
    Decimal decimal;
    auto take = [&](bool fraction) {
      char c = text_[pos_++];
      if (decimal.digits.empty() && c == '0') {
        if (fraction) --decimal.point;
        return;
      }
      decimal.digits += c;
      if (!fraction) ++decimal.point;
    };
    if (at('0')) {
      ++pos_;
    } else if (digit()) {
      while (digit()) take(false);
    } else {
      return false;
    }
    if (at('.')) {
      ++pos_;
      if (!digit()) return false;
      while (digit()) take(true);
    }
    if (at('e') || at('E')) {
      ++pos_;
      bool negativeExponent = at('-');
      if (at('+') || at('-')) ++pos_;
      if (!digit()) return false;
      int exponent = 0;
      while (digit()) exponent = std::min(exponent * 10 + (text_[pos_++] - '0'), 100000);
      decimal.point += negativeExponent ? -exponent : exponent;
    }
    // Beyond a double's range, too large or below the smallest normal
    // double: left as 0.
    std::optional<double> value = nearestDouble(decimal);
    if (value && (*value == 0 ? decimal.digits.empty() : *value >= std::numeric_limits<double>::min())) {
      *out = negative ? -*value : *value;
    }
    return true;
  }

  int hex4() {
    if (pos_ + 4 > text_.size()) return -1;
    int value = 0;
    for (int k = 0; k < 4; ++k) {
      char c = text_[pos_ + k];
      int d = c >= '0' && c <= '9'   ? c - '0'
              : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                     : -1;
      if (d < 0) return -1;
      value = value * 16 + d;
    }
    pos_ += 4;
    return value;
  }

  bool string(std::string* out) {
    ++pos_;  // the opening quote
    for (;;) {
      if (pos_ >= text_.size()) return false;
      unsigned char c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c < 0x20) return false;
      if (c != '\\') {
        if (out) *out += static_cast<char>(c);
        ++pos_;
        continue;
      }
      ++pos_;
      if (pos_ >= text_.size()) return false;
      char e = text_[pos_++];
      char32_t decoded;
      switch (e) {
        case '"': decoded = '"'; break;
        case '\\': decoded = '\\'; break;
        case '/': decoded = '/'; break;
        case 'b': decoded = '\b'; break;
        case 'f': decoded = '\f'; break;
        case 'n': decoded = '\n'; break;
        case 'r': decoded = '\r'; break;
        case 't': decoded = '\t'; break;
        case 'u': {
          int unit = hex4();
          if (unit < 0) return false;
          decoded = static_cast<char32_t>(unit);
          if (unit >= 0xD800 && unit <= 0xDBFF && text_.substr(pos_, 2) == "\\u") {
            std::size_t back = pos_;
            pos_ += 2;
            int low = hex4();
            if (low >= 0xDC00 && low <= 0xDFFF) {
              decoded =
                  0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
            } else {
              pos_ = back;  // not its pair: read on its own next
            }
          }
          // A surrogate without its pair is valid grammar but no character.
          if (decoded >= 0xD800 && decoded <= 0xDFFF) decoded = 0xFFFD;
          break;
        }
        default: return false;
      }
      if (out) appendUtf8(*out, decoded);
    }
  }

  std::string_view text_;
  std::size_t keptDepth_;
  std::size_t pos_ = 0;
  std::vector<Frame> stack_;
};

// Unicode simple case folding, as far as it can reach an ASCII field name:
// ASCII capitals, and the two other code points that fold into ASCII.
char32_t foldToAscii(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c - 'A' + 'a';
  if (c == 0x017F) return 's';  // LATIN SMALL LETTER LONG S
  if (c == 0x212A) return 'k';  // KELVIN SIGN
  return c;
}

}  // namespace

std::optional<JsonValue> parseWholeJson(std::string_view text, std::size_t keptDepth) {
  Reader reader(text, keptDepth);
  std::size_t end = 0;
  std::optional<JsonValue> value = reader.read(&end);
  if (!value) return std::nullopt;
  for (; end < text.size(); ++end) {
    char c = text[end];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return std::nullopt;
  }
  return value;
}

std::optional<JsonValue> parseFirstJson(std::string_view text) {
  Reader reader(text, kKeptJsonDepth);
  std::size_t end = 0;
  return reader.read(&end);
}

bool keyMatchesField(std::string_view key, std::string_view field) {
  if (key == field) return true;
  std::size_t i = 0;
  for (char f : field) {
    if (i >= key.size()) return false;
    // An invalid byte stands for itself (and matches no field letter).
    auto [c, length] = decodeUtf8(key, i);
    if (length == 0) {
      c = static_cast<unsigned char>(key[i]);
      length = 1;
    }
    if (foldToAscii(c) != foldToAscii(static_cast<unsigned char>(f))) return false;
    i += length;
  }
  return i == key.size();
}

void forEachFieldMember(const JsonValue& object, std::span<const std::string_view> fields,
                        const std::function<void(std::size_t, const JsonValue&)>& visit) {
  for (const auto& [key, value] : object.members) {
    std::size_t match = fields.size();
    for (std::size_t i = 0; i < fields.size() && match == fields.size(); ++i) {
      if (key == fields[i]) match = i;
    }
    for (std::size_t i = 0; i < fields.size() && match == fields.size(); ++i) {
      if (keyMatchesField(key, fields[i])) match = i;
    }
    if (match < fields.size()) visit(match, value);
  }
}

}  // namespace vistrel
