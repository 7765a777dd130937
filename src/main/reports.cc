#include "src/main/reports.h"

#include "src/core/settings_codec.h"
#include "src/json/json_writer.h"

namespace vistrel {

std::string selfTestReport(bool magReady, bool user32Loaded) {
  JsonWriter writer(JsonWriter::Style::kIndented);
  writer.beginObject();
  writer.key("arch");
  writer.string("amd64");
  writer.key("magReady");
  writer.boolean(magReady);
  writer.key("ok");
  writer.boolean(true);
  writer.key("os");
  writer.string("windows");
  writer.key("product");
  writer.string("Vistrel");
  writer.key("user32Loaded");
  writer.boolean(user32Loaded);
  writer.key("version");
  writer.string(kVersion);
  writer.endObject();
  return writer.text();
}

std::string statusReport(bool magReady, const StageConfig& config) {
  JsonWriter writer(JsonWriter::Style::kIndented);
  writer.beginObject();
  writer.key("config");
  writeStageConfig(writer, config);
  writer.key("magReady");
  writer.boolean(magReady);
  writer.key("ok");
  writer.boolean(true);
  writer.key("version");
  writer.string(kVersion);
  writer.endObject();
  return writer.text();
}

void emitReport(System& system, const std::string& report, const std::string& outPath) {
  if (!outPath.empty()) system.writeFile(outPath, report);
  system.writeStdout(report + "\n");
}

}  // namespace vistrel
