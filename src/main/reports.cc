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

std::string statusReport(bool magReady, const StageConfig& config, const std::optional<RunningProgram>& running) {
  JsonWriter writer(JsonWriter::Style::kIndented);
  writer.beginObject();
  writer.key("config");
  writeStageConfig(writer, config);
  writer.key("magReady");
  writer.boolean(magReady);
  writer.key("ok");
  writer.boolean(true);
  if (running) {
    writer.key("running");
    writer.beginObject();
    writer.key("address");
    writer.string("http://127.0.0.1:" + std::to_string(running->port) + "/");
    writer.key("extraZoom");
    writer.number(running->extraZoom);
    writer.key("lastMessage");
    writer.string(running->lastMessage);
    writer.key("magActive");
    writer.boolean(running->magActive);
    writer.key("stageText");
    writer.string(running->stageText);
    writer.endObject();
  }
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
