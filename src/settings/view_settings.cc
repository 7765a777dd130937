/*
 * Carries one flag between g_stage and a small JSON file. Loading reads and decodes before taking
 * g_stage.mutex; saving copies the flag under it and writes after releasing it. Slow disk access
 * thus never holds up threads that need the stage.
 */
#include "src/settings/view_settings.h"

#include <array>

#include "src/json/json_reader.h"
#include "src/json/json_writer.h"
#include "src/platform/platform.h"
#include "src/settings/settings.h"

namespace vistrel {
namespace {

constexpr std::array<std::string_view, 1> kKeys = {"followCaret"};

// Held from the copy to the end of the write, so the save that writes last also has the newest
// flag.
Mutex g_viewSaveMutex ACQUIRED_BEFORE(g_stage.mutex);

}  // namespace

std::string viewSettingsPath() { return pathBesideConfig("view.json"); }

std::optional<bool> decodeFollowCaret(std::string_view text) {
  std::optional<JsonValue> document = parseWholeJson(text);
  if (!document || !document->isObject()) return std::nullopt;
  // Both {} and a null member keep this true, so loading such a file turns following on.
  std::optional<bool> followCaret = true;
  forEachFieldMember(*document, kKeys, [&](std::size_t, const JsonValue& value) {
    if (value.isBool()) {
      // An earlier bad value sticks: after 1, a later false still yields nothing.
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

void loadViewSettings() {
  std::string text;
  if (!platform().readFile(viewSettingsPath(), &text)) return;
  std::optional<bool> followCaret = decodeFollowCaret(text);
  if (!followCaret) return;
  MutexLock lock(g_stage.mutex);
  g_stage.followCaret = *followCaret;
}

void saveViewSettings() {
  MutexLock save(g_viewSaveMutex);
  bool followCaret;
  {
    MutexLock lock(g_stage.mutex);
    followCaret = g_stage.followCaret;
  }
  replaceSettingsFile(viewSettingsPath(), encodeViewSettings(followCaret));
}

}  // namespace vistrel
