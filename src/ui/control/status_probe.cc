#include "src/ui/control/status_probe.h"

#include "src/json/json_reader.h"
#include "src/os/listener.h"

namespace vistrel {
namespace {

const JsonValue* memberNamed(const JsonValue& object, std::string_view key) {
  for (const JsonMember& member : object.members) {
    if (member.key == key) return &member.value;
  }
  return nullptr;
}

// A status reply is an object with a version and a stage sentence.
std::optional<RunningProgram> readStatusReply(const std::string& body, int port) {
  std::optional<JsonValue> document = parseWholeJson(body);
  if (!document || !document->isObject()) return std::nullopt;
  const JsonValue* version = memberNamed(*document, "version");
  const JsonValue* stage = memberNamed(*document, "stageText");
  if (!version || !version->isString() || !stage || !stage->isString()) return std::nullopt;
  RunningProgram running;
  running.port = port;
  running.stageText = stage->string;
  if (const JsonValue* last = memberNamed(*document, "lastMessage"); last && last->isString()) {
    running.lastMessage = last->string;
  }
  if (const JsonValue* active = memberNamed(*document, "magActive"); active && active->isBool()) {
    running.magActive = active->boolean;
  }
  if (const JsonValue* zoom = memberNamed(*document, "extraZoom"); zoom && zoom->kind == JsonValue::Kind::kNumber) {
    running.extraZoom = zoom->number;
  }
  return running;
}

}  // namespace

std::optional<RunningProgram> fetchRunningStatus(int port, std::chrono::milliseconds limit) {
  if (port <= 0 || port > 65535) return std::nullopt;
  // HTTP/1.0 without keep-alive: the server closes the connection after
  // the reply, so everything up to the end of the stream is the answer.
  const std::string request = "GET /api/status HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
  std::optional<std::string> answer = loopbackExchange(port, request, limit);
  if (!answer) return std::nullopt;
  bool ok = answer->rfind("HTTP/1.0 200 ", 0) == 0 || answer->rfind("HTTP/1.1 200 ", 0) == 0;
  std::size_t head = answer->find("\r\n\r\n");
  if (!ok || head == std::string::npos) return std::nullopt;
  std::string body = answer->substr(head + 4);
  while (!body.empty() && body.back() == '\n') body.pop_back();
  return readStatusReply(body, port);
}

}  // namespace vistrel
