// The control API's answers, apart from HTTP: what each route asks of the
// App. Any of the server's threads; the ones that may wait (an action, a
// change of keys) run on the App's background workers.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "src/app/app.h"
#include "src/os/loopback_connection.h"

namespace vistrel {

struct HotkeysReply {
  int status = 200;  // 400: the change was refused; 500: it holds but could not be saved
  std::string body;  // compact JSON, one line feed
};

class ControlApi {
 public:
  explicit ControlApi(App& app) : app_(app) {}

  // The status object, compact, followed by one line feed.
  std::string statusBody() { return app_.statusReplyBody(); }
  // The view's own settings as view.json holds them, and one line feed.
  std::string viewBody();
  // GET /api/check: the last "Check this PC" report as check.json keeps
  // it, or {} before the first.
  std::string checkBody();
  // GET /api/hotkeys answers hotkeys(); POST applies a body
  // {"command":"<name>","keys":[...]} or {"reset":true} and answers the new
  // state, or {"error":"..."} and ok false when the body asks for something
  // impossible.
  HotkeysReply hotkeys();
  HotkeysReply changeHotkeys(std::string_view body);
  // Runs the body's action; unknown names run nothing.
  void runAction(std::string_view body);

  // Whether each new connection may be served: only this program's user's
  // are (on a shared computer every account reaches 127.0.0.1). One whose
  // user cannot be told is refused too; the log says so once for each kind,
  // and every refusal is counted. Reads the system's TCP table once for all
  // of them: not on the server's I/O thread.
  std::vector<bool> mayServe(const std::vector<LoopbackConnection>& connections);
  // Connections refused so far.
  struct Refusals {
    std::uint64_t otherUser = 0;
    std::uint64_t unknownUser = 0;
  };
  Refusals refusals() const { return {refusedOtherUser_.load(), refusedUnknownUser_.load()}; }
  // Writes the counts to the log, when any connection was refused.
  void logRefusals();

  // Runs work that may wait on a background worker; false when none could
  // be had.
  [[nodiscard]] bool inBackground(std::function<void()> work) { return app_.actions().inBackground(std::move(work)); }

 private:
  HotkeysReply afterChange(const std::string& saveError);
  App& app_;
  std::atomic<bool> loggedUnknownClient_{false};
  std::atomic<bool> loggedOtherUser_{false};
  std::atomic<std::uint64_t> refusedOtherUser_{0};
  std::atomic<std::uint64_t> refusedUnknownUser_{0};
};

// The control page, gzip-compressed at build time; empty if missing.
std::string_view embeddedUiGzip();
// The user's guide (docs/guide.md), rendered and compressed at build time.
std::string_view embeddedGuideGzip();

}  // namespace vistrel
