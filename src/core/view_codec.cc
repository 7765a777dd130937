#include "src/core/view_codec.h"

#include <array>

#include "src/json/json_reader.h"
#include "src/json/json_writer.h"

namespace vistrel {
namespace {

constexpr std::array<std::string_view, 1> kKeys = {"followCaret"};

}  // namespace

std::optional<bool> decodeFollowCaret(std::string_view text) {
  std::optional<JsonValue> document = parseWholeJson(text);
  if (!document || !document->isObject()) return std::nullopt;
  std::optional<bool> followCaret = true;
  forEachFieldMember(*document, kKeys, [&](std::size_t, const JsonValue& value) {
    if (value.isBool()) {
      if (followCaret) followCaret = value.boolean;
    } else if (!value.isNull()) {
      followCaret.reset();
    }
  });
  return followCaret;
}

std::string encodeViewSettings(bool followCaret) {
  JsonWriter writer(JsonWriter::Style::kCompact);
  writer.beginObject();
  writer.key(kKeys[0]);
  writer.boolean(followCaret);
  writer.endObject();
  return writer.text();
}

}  // namespace vistrel
