#include "src/core/status_codec.h"

#include "src/core/settings_codec.h"
#include "src/json/json_writer.h"

namespace vistrel {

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
  writer.string(status.fitMode.text());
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

}  // namespace vistrel
