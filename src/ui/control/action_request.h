// The bodies of the control API's POST requests, decoded. Pure.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vistrel {

struct ActionRequest {
  std::string action;
  std::string value;
};

// {"ok":true}, with no line feed.
inline constexpr std::string_view kActionReply = "{\"ok\":true}";

// Decodes the first JSON value of body; anything after it, syntax errors and
// members of the wrong type leave the members empty.
ActionRequest decodeActionRequest(std::string_view body);

// POST /api/hotkeys: {"command":"<name>","keys":["Ctrl+Shift+S", ...]} (an
// empty list turns the command's keys off) or {"reset":true}.
struct HotkeysRequest {
  bool reset = false;
  bool leaveApplicationsAlone = false;  // rebind the commands that hold common shortcuts
  std::string command;
  std::vector<std::string> keys;
  bool keyNotText = false;  // a key combination that is not a string
  std::string error;        // the body asks for nothing that can be done, and why
};
HotkeysRequest decodeHotkeysRequest(std::string_view body);

// {"error":"..."} and one line feed.
std::string encodeErrorReply(std::string_view message);

}  // namespace vistrel
