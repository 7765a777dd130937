// Reading the program's JSON documents (the settings file, view.json,
// hotkeys.json, the API's bodies) by its key rules, applied to the document
// as written: every member in order, repeats included, so when a key occurs
// twice the later value counts and a wrong-typed repeat is seen. A key
// matches a field name exactly, or else under Unicode simple case folding
// (so "SPOKENCUES", "ſpokenCues" with a long s and "spo\u212AenCues" with a
// Kelvin sign all match "spokenCues"). Other keys are ignored.
//
// The reader follows RFC 8259 with two allowances: invalid UTF-8 inside a
// string is kept as it is (the writer shows it as U+FFFD), and an escaped
// surrogate without its pair, valid grammar, becomes U+FFFD. It never
// recurses: nesting is bounded only by kMaxJsonDepth. Values are kept
// kKeptJsonDepth levels deep (the members of the top object and the
// elements of their arrays) unless a document asks for more; anything
// deeper is checked and its kind kept.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vistrel {

inline constexpr std::size_t kMaxJsonDepth = 1000000;
inline constexpr std::size_t kKeptJsonDepth = 2;  // the top value is depth 0

struct JsonMember;

struct JsonValue {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  bool boolean = false;
  double number = 0;
  std::string string;
  std::vector<JsonValue> items;     // an array's, when kept
  std::vector<JsonMember> members;  // an object's, in order, repeats included

  bool isNull() const { return kind == Kind::kNull; }
  bool isBool() const { return kind == Kind::kBool; }
  bool isString() const { return kind == Kind::kString; }
  bool isArray() const { return kind == Kind::kArray; }
  bool isObject() const { return kind == Kind::kObject; }
};

struct JsonMember {
  std::string key;
  JsonValue value;
};

// Parses text that must hold exactly one JSON value (white space around it
// allowed). Nothing on any syntax error or trailing text.
std::optional<JsonValue> parseWholeJson(std::string_view text, std::size_t keptDepth = kKeptJsonDepth);

// Parses the first JSON value of text and ignores whatever follows it.
// Nothing when the text does not begin with a well-formed value.
std::optional<JsonValue> parseFirstJson(std::string_view text);

// True iff key names field: exactly, or under Unicode simple case folding.
bool keyMatchesField(std::string_view key, std::string_view field);

// Calls visit(field index, value) for each member of object, in order, whose
// key names one of fields (an exact match first, else a folded one).
void forEachFieldMember(const JsonValue& object, std::span<const std::string_view> fields,
                        const std::function<void(std::size_t, const JsonValue&)>& visit);

}  // namespace vistrel
