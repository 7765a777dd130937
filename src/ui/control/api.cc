#include "src/ui/control/api.h"

#include <optional>

#include "src/core/action_request.h"
#include "src/core/key_bindings_codec.h"
#include "src/core/view_codec.h"
#include "src/json/json_writer.h"

namespace vistrel {
namespace {

HotkeysReply hotkeysError(std::string_view message) { return HotkeysReply{false, encodeErrorReply(message)}; }

}  // namespace

std::string ControlApi::viewBody() {
  // view.json's members, then where the diagnostic log is (the Settings
  // card shows it), which view.json never holds.
  std::string body = encodeViewSettings(app_.settings().view());
  body.pop_back();  // its closing brace
  body += ",\"logFile\":";
  appendJsonString(body, app_.log().path());
  return body + "}\n";
}

HotkeysReply ControlApi::hotkeys() { return HotkeysReply{true, app_.keys().replyBody()}; }

HotkeysReply ControlApi::changeHotkeys(std::string_view body) {
  HotkeysRequest request = decodeHotkeysRequest(body);
  if (request.reset) {
    app_.keys().resetToDefaults();
    return hotkeys();
  }
  if (!request.error.empty()) return hotkeysError(request.error);
  std::optional<Command> command = commandNamed(request.command);
  if (!command) return hotkeysError("no command is called \"" + request.command + "\"");
  if (request.keyNotText) return hotkeysError("every key combination must be a string");
  std::string error;
  if (!app_.keys().setCommandKeys(*command, request.keys, &error)) return hotkeysError(error);
  return hotkeys();
}

void ControlApi::runAction(std::string_view body) {
  ActionRequest request = decodeActionRequest(body);
  app_.actions().runNamed(request.Action, request.Value);
}

}  // namespace vistrel
