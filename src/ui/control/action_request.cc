/*
 * Decodes the JSON bodies of action and hotkey requests into plain structs and encodes error
 * replies. Both decoders accept only an object: otherwise an action request comes back with its
 * fields untouched, while a hotkeys request has its error set.
 */
#include "src/ui/control/action_request.h"

#include <array>
#include <optional>

#include "src/json/json_reader.h"
#include "src/json/json_writer.h"

namespace vistrel {
namespace {

// A key's position here is the field index the callback receives, so it must match the order of
// the members array below.
constexpr std::array<std::string_view, 2> kActionKeys = {"action", "value"};

}  // namespace

ActionRequest decodeActionRequest(std::string_view body) {
  ActionRequest request;
  std::optional<JsonValue> document = parseFirstJson(body);
  if (!document || !document->isObject()) return request;
  std::string* members[] = {&request.action, &request.value};
  forEachFieldMember(*document, kActionKeys, [&](std::size_t field, const JsonValue& value) {
    if (value.isString()) *members[field] = value.string;
  });
  return request;
}

HotkeysRequest decodeHotkeysRequest(std::string_view body) {
  HotkeysRequest request;
  std::optional<JsonValue> document = parseFirstJson(body);
  if (!document || !document->isObject()) {
    request.error = "the body must be a JSON object";
    return request;
  }
  // By the key rules: the later of repeated members counts.
  const JsonValue* reset = nullptr;
  // These point into document, so they are valid only while it lives; the strings are copied into
  // the request.
  const JsonValue* name = nullptr;
  const JsonValue* keys = nullptr;
  const JsonValue* leaveAlone = nullptr;
  constexpr std::string_view kHotkeyFields[] = {"reset", "command", "keys", "leaveApplicationsAlone"};
  forEachFieldMember(*document, kHotkeyFields, [&](std::size_t field, const JsonValue& value) {
    (field == 0 ? reset : field == 1 ? name : field == 2 ? keys : leaveAlone) = &value;
  });
  // The first form that matches wins: a true reset, then a true leaveApplicationsAlone, then a
  // command with keys. A reset that is false or not a boolean falls through to the others.
  if (reset && reset->isBool() && reset->boolean) {
    request.reset = true;
    return request;
  }
  if (leaveAlone && leaveAlone->isBool() && leaveAlone->boolean) {
    request.leaveApplicationsAlone = true;
    return request;
  }
  if (!name || !name->isString() || !keys || !keys->isArray()) {
    request.error = "give \"command\" and a list of \"keys\", \"reset\": true or \"leaveApplicationsAlone\": true";
    return request;
  }
  request.command = name->string;
  for (const JsonValue& key : keys->items) {
    if (!key.isString()) {
      // The remaining keys are still collected: ["Ctrl", 5, "Z"] gives Ctrl and Z with keyNotText
      // set and no error text.
      request.keyNotText = true;
      continue;
    }
    request.keys.push_back(key.string);
  }
  return request;
}

std::string encodeErrorReply(std::string_view message) {
  JsonWriter writer(JsonWriter::Style::kCompact);
  writer.beginObject();
  writer.key("error");
  writer.string(message);
  writer.endObject();
  return writer.text() + "\n";
}

}  // namespace vistrel
