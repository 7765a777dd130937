/*
 * Turns the map of staged windows into compact JSON and back. Reading has two paths:
 * decodeStageJournal parses the whole document, while salvageStageJournal tries each opening brace
 * of a text that may be damaged. Both hand every object they find to readEntry, so an entry meets
 * the same checks either way. The mode of a window is not written, so an entry read back has the
 * default one.
 */
#include "src/core/stage_journal_codec.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "src/json/json_reader.h"
#include "src/json/json_writer.h"

namespace vistrel {
namespace {

constexpr std::array<std::string_view, 1> kDocumentKeys = {"windows"};
// The order matters: readEntry's switch goes by position in this list, so a key moved or added
// here needs its case changed too. encodeStageJournal writes the same names as literals.
constexpr std::array<std::string_view, 7> kEntryKeys = {"window", "process",   "thread",      "rect",
                                                        "staged", "maximized", "stagedBefore"};

// The order left, top, right, bottom is the one readRect expects.
void writeRect(JsonWriter& writer, const rect& r) {
  writer.beginArray();
  for (std::int32_t value : {r.Left, r.Top, r.Right, r.Bottom}) writer.number(value);
  writer.endArray();
}

// A whole number within [low, high].
std::optional<double> wholeNumber(const JsonValue& value, double low, double high) {
  // NaN differs from itself and is refused here. An infinity passes this test but fails the range
  // below, so the callers' casts to integers only see values that fit.
  if (value.kind != JsonValue::Kind::kNumber || std::trunc(value.number) != value.number) return std::nullopt;
  if (value.number < low || value.number > high) return std::nullopt;
  return value.number;
}

std::optional<rect> readRect(const JsonValue& value) {
  // Three or five numbers make no rectangle: nothing is filled in or ignored.
  if (!value.isArray() || value.items.size() != 4) return std::nullopt;
  std::array<std::int32_t, 4> edges{};
  for (std::size_t i = 0; i < 4; ++i) {
    auto edge =
        wholeNumber(value.items[i], std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    if (!edge) return std::nullopt;
    edges[i] = static_cast<std::int32_t>(*edge);
  }
  return rect{edges[0], edges[1], edges[2], edges[3]};
}

// Twice the longest entry the program writes (about 260 bytes, with every
// number at its longest).
constexpr std::size_t kMaxEntryBytes = 512;

std::string_view withoutByteOrderMark(std::string_view text) {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  // For a text under three bytes substr just gives what there is, so an empty text passes through
  // unchanged.
  if (text.substr(0, kMark.size()) == kMark) text.remove_prefix(kMark.size());
  return text;
}

// Each member lands in an optional of its own, and a value of the wrong kind or range leaves it
// empty, just as a missing one does.
std::optional<std::pair<windowHandle, SavedWindow>> readEntry(const JsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  std::optional<double> window, process, thread;
  std::optional<rect> saved, staged, stagedBefore;
  std::optional<bool> maximized;
  constexpr double kMaxHandle = 9007199254740992.0;  // 2^53: every handle a double holds exactly
  constexpr double kMaxId = std::numeric_limits<std::uint32_t>::max();
  forEachFieldMember(value, kEntryKeys, [&](std::size_t field, const JsonValue& member) {
    switch (field) {
      // Window and thread start at 1, so a zero in either drops the entry; process may be 0.
      case 0: window = wholeNumber(member, 1, kMaxHandle); break;
      case 1: process = wholeNumber(member, 0, kMaxId); break;
      case 2: thread = wholeNumber(member, 1, kMaxId); break;
      case 3: saved = readRect(member); break;
      case 4: staged = readRect(member); break;
      case 5: maximized = member.isBool() ? std::optional<bool>(member.boolean) : std::nullopt; break;
      case 6: stagedBefore = readRect(member); break;
    }
  });
  // stagedBefore is left out of this test on purpose of its being optional: absent or unreadable,
  // it stays empty and the entry still counts.
  if (!window || !process || !thread || !saved || !staged || !maximized) return std::nullopt;
  // Filled by position, in the order of SavedWindow's fields and not of kEntryKeys: a field added
  // in the middle of the struct shifts these values.
  SavedWindow entry{
      *saved,      *staged, *maximized, static_cast<std::uint32_t>(*process), static_cast<std::uint32_t>(*thread),
      stagedBefore};
  return std::make_pair(static_cast<windowHandle>(*window), entry);
}

}  // namespace

// An empty map gives {"windows":[]}, which decodes to an empty map again.
std::string encodeStageJournal(const std::map<windowHandle, SavedWindow>& windows) {
  JsonWriter writer(JsonWriter::Style::kCompact);
  writer.beginObject();
  writer.key(kDocumentKeys[0]);
  writer.beginArray();
  for (const auto& [window, saved] : windows) {
    writer.beginObject();
    writer.key("window");
    // A double is exact up to 2^53, the same limit readEntry sets for a handle.
    writer.number(static_cast<double>(window));
    writer.key("process");
    writer.number(saved.process);
    writer.key("thread");
    writer.number(saved.thread);
    writer.key("rect");
    writeRect(writer, saved.original);
    writer.key("staged");
    writeRect(writer, saved.staged);
    writer.key("maximized");
    writer.boolean(saved.maximized);
    if (saved.stagedBefore) {
      writer.key("stagedBefore");
      writeRect(writer, *saved.stagedBefore);
    }
    writer.endObject();
  }
  writer.endArray();
  writer.endObject();
  return writer.text();
}

// An object without "windows", or with one that is not a list, gives an empty map; only a text
// that does not parse to an object gives nothing.
std::optional<std::map<windowHandle, SavedWindow>> decodeStageJournal(std::string_view text) {
  text = withoutByteOrderMark(text);
  // Four levels: the document, its list, each window and its rectangles.
  std::optional<JsonValue> document = parseWholeJson(text, 4);
  if (!document || !document->isObject()) return std::nullopt;
  std::map<windowHandle, SavedWindow> windows;
  forEachFieldMember(*document, kDocumentKeys, [&](std::size_t, const JsonValue& list) {
    windows.clear();  // the last "windows" counts
    if (!list.isArray()) return;
    for (const JsonValue& item : list.items) {
      // insert keeps what is there, so the first of two entries for one window counts, as in the
      // salvage.
      if (auto entry = readEntry(item)) windows.insert(*entry);
    }
  });
  return windows;
}

// In {"windows":[{A},{B with the end cut off, the brace at 0 yields no entry, the one at 12 yields
// A, and the last fails to parse and is passed over.
std::map<windowHandle, SavedWindow> salvageStageJournal(std::string_view text) {
  text = withoutByteOrderMark(text);
  std::map<windowHandle, SavedWindow> windows;
  // An entry holds no object, so each "{" but the document's opens one.
  // Each is read from at most kMaxEntryBytes: however the text is damaged,
  // the salvage reads each byte a bounded number of times.
  for (std::size_t start = text.find('{'); start != std::string_view::npos; start = text.find('{', start + 1)) {
    // An entry longer than the limit is cut here and lost, so the limit has to grow with any
    // member that makes entries longer.
    std::optional<JsonValue> item = parseFirstJson(text.substr(start, kMaxEntryBytes));
    if (!item) continue;
    if (auto entry = readEntry(*item)) windows.insert(*entry);
  }
  return windows;
}

}  // namespace vistrel
