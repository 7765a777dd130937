// A settings file as a table: one row for each member of config.json
// (settings_codec.h) and of view.json (view_codec.h), holding its key, how
// its value is read and checked, how it is written, and the control API's
// setting action that changes it. The codecs, the store's hand-edit merge,
// the API's setting actions and GET /api/view all read the rows, so a new
// member is a member of its record and one row (and an enumerator in
// setting.h when the API sets it). Pure.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "src/core/setting.h"
#include "src/json/json_reader.h"
#include "src/json/json_writer.h"

namespace vistrel {

template <typename Record>
struct FieldRow {
  std::string_view key;            // in the file, matched by the key rules (src/json/json_reader.h)
  std::optional<Setting> setting;  // the API's setting action that changes the member, if any
  std::string_view action;         // that action's name, compared exactly
  // Reads one occurrence of the member (a later repeat reads over an
  // earlier one); false when its value makes the whole file unusable.
  bool (*read)(Record& into, const JsonValue& value) = nullptr;
  void (*write)(JsonWriter& writer, const Record& from) = nullptr;
  // Takes an API value; false, with nothing changed, when it is unusable.
  bool (*take)(Record& into, std::string_view value) = nullptr;
  bool (*same)(const Record& one, const Record& other) = nullptr;
  void (*copy)(Record& into, const Record& from) = nullptr;
  // Whether a decoded file gave the member a value at all.
  bool (*given)(const Record& decoded) = nullptr;
};

// The API's value for a switch: "on", exactly, is on; anything else is off.
inline bool switchOn(std::string_view value) { return value == "on"; }

namespace fields_detail {

// The member at path in a record.
template <auto... path>
struct At {
  template <typename Record>
  static constexpr auto& in(Record& record) {
    return (record.*....*path);
  }
};

template <typename Member, typename Record>
Record recordOf(Member Record::*);

}  // namespace fields_detail

// The row of the member at path (&ViewSettings::voice, &VoiceSettings::rate)
// whose values are of Kind, a struct of static functions:
//   bool read(T& member, const JsonValue& value, const T& byDefault);
//   void write(JsonWriter& writer, const T& member);
// and where the API sets the member, std::optional<T> parse(std::string_view);
// where a decoded file may leave it without a value, bool given(const T&).
template <typename Kind, auto member, auto... inner>
constexpr auto fieldRow(std::string_view key, std::optional<Setting> setting = std::nullopt,
                        std::string_view action = {}) {
  using Record = decltype(fields_detail::recordOf(member));
  using at = fields_detail::At<member, inner...>;
  using Value = std::remove_cvref_t<decltype(at::in(std::declval<Record&>()))>;
  FieldRow<Record> row{key, setting, action};
  row.read = [](Record& into, const JsonValue& value) {
    const Record defaults{};
    return Kind::read(at::in(into), value, at::in(defaults));
  };
  row.write = [](JsonWriter& writer, const Record& from) { Kind::write(writer, at::in(from)); };
  if constexpr (requires(std::string_view text) { Kind::parse(text); }) {
    row.take = [](Record& into, std::string_view text) {
      std::optional<Value> value = Kind::parse(text);
      if (value) at::in(into) = std::move(*value);
      return value.has_value();
    };
  }
  row.same = [](const Record& one, const Record& other) { return at::in(one) == at::in(other); };
  row.copy = [](Record& into, const Record& from) { at::in(into) = at::in(from); };
  if constexpr (requires(const Value& value) { Kind::given(value); }) {
    row.given = [](const Record& decoded) { return Kind::given(at::in(decoded)); };
  } else {
    row.given = [](const Record&) { return true; };
  }
  return row;
}

// Reads the object's members that name a row, in order; false when one of
// them makes the file unusable (every member is read all the same).
template <typename Record>
bool readFields(std::span<const FieldRow<Record>> rows, const JsonValue& object, Record& into) {
  std::vector<std::string_view> keys;
  keys.reserve(rows.size());
  for (const FieldRow<Record>& row : rows) keys.push_back(row.key);
  bool usable = true;
  forEachFieldMember(object, keys, [&](std::size_t field, const JsonValue& value) {
    if (!rows[field].read(into, value)) usable = false;
  });
  return usable;
}

// The row's key and value, into an object the writer has open.
template <typename Record>
void writeField(JsonWriter& writer, const FieldRow<Record>& row, const Record& from) {
  writer.key(row.key);
  row.write(writer, from);
}

// Before a save: a member this run holds as the file held it when last
// read or written (base) takes the file's value now, so a hand edit made
// meanwhile is kept; one this run changed keeps this run's value.
template <typename Record>
void keepTheirEdits(std::span<const FieldRow<Record>> rows, Record& ours, const Record& base, const Record& theirs) {
  for (const FieldRow<Record>& row : rows) {
    if (row.same(ours, base)) row.copy(ours, theirs);
  }
}

// The row an API setting action changes; nothing when none of these does.
template <typename Record>
const FieldRow<Record>* rowFor(std::span<const FieldRow<Record>> rows, Setting setting) {
  for (const FieldRow<Record>& row : rows) {
    if (row.setting == setting) return &row;
  }
  return nullptr;
}

// The setting action an API name asks for among these rows.
template <typename Record>
std::optional<Setting> settingNamed(std::span<const FieldRow<Record>> rows, std::string_view name) {
  for (const FieldRow<Record>& row : rows) {
    if (row.setting && row.action == name) return row.setting;
  }
  return std::nullopt;
}

}  // namespace vistrel
