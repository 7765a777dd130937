// The control API's replies and actions, apart from HTTP.
#pragma once

#include <string>
#include <string_view>

#include "src/stage/stage_state.h"

namespace vistrel {

struct ActionRequest {
  std::string Action;
  std::string Value;
};

// {"ok":true}, with no line feed.
inline constexpr std::string_view kActionReply = "{\"ok\":true}";

// The status object, compact, followed by one line feed. The state is copied
// in one critical section and encoded after it.
std::string statusReplyBody() EXCLUDES(g_stage.mutex);

// {"followCaret":true} and one line feed: the view's own settings.
std::string viewReplyBody() EXCLUDES(g_stage.mutex);

// The key bindings: GET /api/hotkeys answers hotkeysReply(); POST applies a
// body {"command":"<name>","keys":["Ctrl+Shift+S", ...]} (an empty list turns
// the command's keys off) or {"reset":true}, and answers the new state, or
// {"error":"..."} and ok false when the body asks for something impossible.
struct HotkeysReply {
  bool ok = true;
  std::string body;  // compact JSON, one line feed
};
HotkeysReply hotkeysReply();
HotkeysReply changeHotkeys(std::string_view body);

// Decodes the first JSON value of body; anything after it, syntax errors and
// members of the wrong type leave the members empty.
ActionRequest decodeActionRequest(std::string_view body);

// Runs the action's operation; unknown names run nothing. Call with the
// StageState mutex released.
void runAction(const ActionRequest& request) EXCLUDES(g_stage.mutex);

// The control page's bytes, embedded at build time; empty if missing.
std::string_view embeddedUiHtml();

}  // namespace vistrel
