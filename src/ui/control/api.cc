#include "src/ui/control/api.h"

#include <optional>

#include "src/core/check_report.h"
#include "src/core/key_bindings_codec.h"
#include "src/core/view_codec.h"
#include "src/json/json_writer.h"
#include "src/ui/control/action_request.h"

namespace vistrel {
namespace {

HotkeysReply hotkeysError(std::string_view message) { return HotkeysReply{400, encodeErrorReply(message)}; }

}  // namespace

std::string ControlApi::viewBody() {
  // view.json's members, then where the diagnostic log is (the Settings
  // card shows it) and the voices the speaker found installed (none until
  // one has started), which view.json never holds.
  JsonWriter writer(JsonWriter::Style::kCompact);
  writer.beginObject();
  writeViewSettingsMembers(writer, app_.settings().view());
  writer.key("logFile");
  writer.string(app_.log().path());
  writer.key("voices");
  writer.beginArray();
  for (const InstalledVoice& voice : app_.speech().installedVoices()) {
    writer.beginObject();
    writer.key("name");
    writer.string(voice.name);
    writer.key("culture");
    writer.string(voice.culture);
    writer.endObject();
  }
  writer.endArray();
  writer.endObject();
  return writer.release() + "\n";
}

std::string ControlApi::checkBody() {
  std::string kept = app_.lastCheckReport();
  // Only a report: a hand edit that left something else is shown as none.
  if (!unusableFeaturesIn(kept)) return "{}\n";
  return kept + "\n";
}

HotkeysReply ControlApi::hotkeys() { return HotkeysReply{200, app_.keys().replyBody()}; }

// A change in force that could not be saved: the error, then the keys as
// they are now.
HotkeysReply ControlApi::afterChange(const std::string& saveError) {
  if (saveError.empty()) return hotkeys();
  JsonWriter writer(JsonWriter::Style::kCompact);
  writer.beginObject();
  writer.key("error");
  writer.string(saveError);
  writeHotkeysReplyMembers(writer, app_.keys().boundKeys());
  writer.endObject();
  return HotkeysReply{500, writer.release() + "\n"};
}

HotkeysReply ControlApi::changeHotkeys(std::string_view body) {
  HotkeysRequest request = decodeHotkeysRequest(body);
  std::string saveError;
  if (request.reset) {
    app_.keys().resetToDefaults(&saveError);
    return afterChange(saveError);
  }
  if (request.leaveApplicationsAlone) {
    app_.keys().leaveApplicationsAlone(&saveError);
    return afterChange(saveError);
  }
  if (!request.error.empty()) return hotkeysError(request.error);
  std::optional<Command> command = commandNamed(request.command);
  if (!command) return hotkeysError("no command is called \"" + request.command + "\"");
  if (request.keyNotText) return hotkeysError("every key combination must be a string");
  if (!app_.keys().setCommandKeys(*command, request.keys, &saveError)) return hotkeysError(saveError);
  return afterChange(saveError);
}

std::vector<bool> ControlApi::mayServe(const std::vector<LoopbackConnection>& connections) {
  std::vector<std::optional<bool>> sameUser = app_.os().system.loopbackClientsAreThisUser(connections);
  std::vector<bool> served(connections.size(), false);
  for (std::size_t i = 0; i < served.size(); ++i) {
    std::optional<bool> same = i < sameUser.size() ? sameUser[i] : std::nullopt;
    if (same == true) {
      served[i] = true;
    } else if (!same) {
      ++refusedUnknownUser_;
      if (!loggedUnknownClient_.exchange(true)) {
        app_.log().write("control page: a connection whose user could not be told was refused");
      }
    } else {
      ++refusedOtherUser_;
      if (!loggedOtherUser_.exchange(true)) {
        app_.log().write("control page: a connection from another user of this computer was refused");
      }
    }
  }
  return served;
}

void ControlApi::logRefusals() {
  Refusals refused = refusals();
  if (refused.otherUser + refused.unknownUser == 0) return;
  app_.log().write("control page: connections refused: " + std::to_string(refused.otherUser) + " from another user, " +
                   std::to_string(refused.unknownUser) + " whose user could not be told");
}

void ControlApi::runAction(std::string_view body) {
  ActionRequest request = decodeActionRequest(body);
  app_.actions().runNamed(request.action, request.value);
}

}  // namespace vistrel
