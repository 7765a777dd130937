/*
 * Builds the control API's replies and carries out its requests. Status and view replies copy the
 * shared stage state under its mutex and encode the copy after letting go. Requests are decoded
 * leniently into a few fields; an action then runs a command or stores a setting, while a hotkey
 * change goes through the key bindings and reports an error as JSON. Settings are changed in
 * memory first and saved afterwards.
 */
#include "src/control/api.h"

#include <array>
#include <optional>

#include "src/base/mutex.h"
#include "src/commands/command.h"
#include "src/commands/command_table.h"
#include "src/commands/key_bindings.h"
#include "src/json/json_reader.h"
#include "src/json/json_writer.h"
#include "src/settings/settings.h"
#include "src/settings/view_settings.h"
#include "src/stage/stage_state.h"
#include "src/stage/watcher.h"
#include "src/vision/filters.h"
#include "src/vision/profiles.h"

namespace vistrel {
namespace {

constexpr std::array<std::string_view, 2> kActionKeys = {"action", "value"};

// Only the exact text "on" switches a setting on; "ON", "true" or an empty value switches it off.
bool isOn(const std::string& value) { return value == "on"; }

// Stores one setting under the mutex, then saves.
template <typename Store>
void storeSetting(Store store) {
  {
    // The lock covers the change alone, so saving does not keep other threads from the stage
    // state.
    MutexLock lock(g_stage.mutex);
    store(g_stage.config);
  }
  saveConfig();
}

}  // namespace

namespace {

// What the status reply is made of.
struct StatusInputs {
  StageConfig config;
  double extraZoom = 0;
  std::string fitMode;
  std::string lastMessage;
  bool magActive = false;
  bool magReady = false;
  // Decides whether the cached reply may be used again. Whatever encodeStatus writes that can
  // change must be a member here, or the page would be given an old reply.
  friend bool operator==(const StatusInputs&, const StatusInputs&) = default;
};

// Writes the keys in alphabetical order and ends the body with one line feed.
std::string encodeStatus(const StatusInputs& status) {
  JsonWriter writer(JsonWriter::Style::kCompact);
  writer.beginObject();
  writer.key("arch");
  writer.string("amd64");
  writer.key("config");
  writeStageConfig(writer, status.config);
  writer.key("extraZoom");
  writer.number(status.extraZoom);
  writer.key("fitMode");
  writer.string(status.fitMode);
  writer.key("lastMessage");
  writer.string(status.lastMessage);
  writer.key("magActive");
  writer.boolean(status.magActive);
  writer.key("magReady");
  writer.boolean(status.magReady);
  writer.key("os");
  writer.string("windows");
  writer.key("version");
  writer.string(kVersion);
  writer.endObject();
  std::string body = writer.release();
  body += '\n';
  return body;
}

// The last reply and what it was made from: the page polls the status, and
// most polls find nothing changed.
struct StatusCache {
  Mutex mutex;
  std::optional<StatusInputs> inputs GUARDED_BY(mutex);
  std::string body GUARDED_BY(mutex);
};

}  // namespace

// Takes the two mutexes one after the other, never together, and encodes with neither held, so a
// slow encoding blocks no one.
std::string statusReplyBody() {
  StatusInputs inputs;
  {
    MutexLock lock(g_stage.mutex);
    inputs.config = g_stage.config;
    inputs.extraZoom = g_stage.extraZoom;
    inputs.fitMode = g_stage.fitMode;
    inputs.lastMessage = g_stage.lastMessage;
    inputs.magActive = g_stage.magActive;
  }
  // An atomic, so it is read without the stage mutex.
  inputs.magReady = g_stage.magReady.load();
  static StatusCache cache;
  {
    MutexLock lock(cache.mutex);
    // Before the first reply the optional is empty and equals no inputs, so the body is encoded.
    if (cache.inputs == inputs) return cache.body;
  }
  std::string body = encodeStatus(inputs);
  // Two threads may both get here after a change, and the later one's reply stays. Inputs and body
  // are stored under one lock, so they match each other.
  MutexLock lock(cache.mutex);
  cache.inputs = std::move(inputs);
  cache.body = body;
  return body;
}

HotkeysReply hotkeysReply() { return HotkeysReply{true, hotkeysReplyBody()}; }

namespace {

HotkeysReply hotkeysError(std::string_view message) {
  JsonWriter writer(JsonWriter::Style::kCompact);
  writer.beginObject();
  writer.key("error");
  writer.string(message);
  writer.endObject();
  return HotkeysReply{false, writer.text() + "\n"};
}

}  // namespace

// Handles a reset or one command's new keys. A "reset" of true wins and the other members are not
// looked at; any other value for it is ignored, and "command" and "keys" are then required.
HotkeysReply changeHotkeys(std::string_view body) {
  std::optional<JsonValue> document = parseFirstJson(body);
  if (!document || !document->isObject()) return hotkeysError("the body must be a JSON object");
  // By the key rules: the later of repeated members counts.
  const JsonValue* reset = nullptr;
  const JsonValue* name = nullptr;
  const JsonValue* keys = nullptr;
  constexpr std::string_view kHotkeyFields[] = {"reset", "command", "keys"};
  // The pointers lead into document, so they hold only as long as it does.
  forEachFieldMember(*document, kHotkeyFields, [&](std::size_t field, const JsonValue& value) {
    (field == 0 ? reset : field == 1 ? name : keys) = &value;
  });
  if (reset && reset->isBool() && reset->boolean) {
    resetKeyBindings();
    return hotkeysReply();
  }
  if (!name || !name->isString() || !keys || !keys->isArray()) {
    return hotkeysError("give \"command\" and a list of \"keys\", or \"reset\": true");
  }
  std::optional<Command> command = commandNamed(name->string);
  if (!command) return hotkeysError("no command is called \"" + name->string + "\"");
  std::vector<std::string> texts;
  for (const JsonValue& key : keys->items) {
    // The whole list is checked before setCommandKeys is called, so one entry that is not a string
    // leaves the bindings unchanged.
    if (!key.isString()) return hotkeysError("every key combination must be a string");
    texts.push_back(key.string);
  }
  std::string error;
  if (!setCommandKeys(*command, texts, &error)) return hotkeysError(error);
  // Built after setCommandKeys has waited for the window thread, so the reply normally shows what
  // Windows answered for the new keys.
  return hotkeysReply();
}

std::string viewReplyBody() {
  bool followCaret;
  {
    MutexLock lock(g_stage.mutex);
    followCaret = g_stage.followCaret;
  }
  return encodeViewSettings(followCaret) + "\n";
}

// A body that is not a JSON object gives a request with both fields as constructed. A member that
// is not a string is skipped: {"action": "engine", "value": 3} sets Action and leaves Value alone.
ActionRequest decodeActionRequest(std::string_view body) {
  ActionRequest request;
  std::optional<JsonValue> document = parseFirstJson(body);
  if (!document || !document->isObject()) return request;
  // In the order of kActionKeys, as the field number indexes both.
  std::string* members[] = {&request.Action, &request.Value};
  forEachFieldMember(*document, kActionKeys, [&](std::size_t field, const JsonValue& value) {
    if (value.isString()) *members[field] = value.string;
  });
  return request;
}

void runAction(const ActionRequest& request) {
  const std::string& action = request.Action;
  const std::string& value = request.Value;
  // Command names are tried first, so a settings action sharing a name with a row of kActions
  // would not be reached. A name that matches nothing does nothing and reports no error.
  if (std::optional<Command> command = commandForAction(action)) {
    runCommand(*command);
  } else if (action == "lowVision") {
    enableLowVisionProfile(isOn(value));
  } else if (action == "engine") {
    storeSetting([&](StageConfig& config) { config.EngineMode = value; });
  } else if (action == "filter") {
    storeSetting([&](StageConfig& config) { config.FilterMode = value; });
    // Pushed in every case, "normal" with no stage included, as cycling does.
    applyColorFilter(value);
  } else if (action == "spokenCues") {
    storeSetting([&](StageConfig& config) { config.SpokenCues = isOn(value); });
  } else if (action == "followCaret") {
    {
      // This switch lives beside StageConfig, not in it, so it is set here and saved with the view
      // settings instead of through storeSetting.
      MutexLock lock(g_stage.mutex);
      g_stage.followCaret = isOn(value);
    }
    saveViewSettings();
  } else if (action == "doubleTapCtrl") {
    storeSetting([&](StageConfig& config) { config.DoubleTapCtrl = isOn(value); });
    // Comes after the store, so that whoever is notified finds the new value.
    notifyDoubleTapSwitchChanged();
  }
}

}  // namespace vistrel
