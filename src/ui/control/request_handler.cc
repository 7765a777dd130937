#include "src/ui/control/request_handler.h"

#include <optional>
#include <utility>

#include "src/ui/control/action_request.h"
#include "src/ui/control/http/gzip.h"

namespace vistrel {

namespace http = boost::beast::http;

namespace {

// The page loads nothing but itself: its own inline script and style, and
// requests to this server.
constexpr std::string_view kPagePolicy =
    "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; connect-src 'self'; "
    "img-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

constexpr std::string_view kPlainText = "text/plain; charset=utf-8";

}  // namespace

Reply makeReply(const ParsedRequest& request, http::status status, std::string_view contentType, std::string body) {
  Reply reply;
  reply.status = status;
  reply.version = request.version;
  reply.keepAlive = request.keepAlive;
  // A reply to HEAD says how long the body would be and carries none.
  reply.headOnly = request.method == http::verb::head;
  reply.contentType = contentType;
  reply.body = std::move(body);
  return reply;
}

namespace {

// The page or the guide: as it is kept, gzip-compressed, to a client that
// takes gzip, and unpacked here for one that does not (curl without
// --compressed, a script).
Reply pageReply(const ParsedRequest& request) {
  std::string_view packed = request.route == Route::kGuide ? embeddedGuideGzip() : embeddedUiGzip();
  std::optional<std::string> page = request.acceptsGzip ? std::optional<std::string>(packed) : gunzip(packed);
  if (packed.empty() || !page) {
    return makeReply(request, http::status::internal_server_error, kPlainText, "UI missing\n");
  }
  Reply reply = makeReply(request, http::status::ok, "text/html; charset=utf-8", std::move(*page));
  reply.negotiated = true;
  if (request.acceptsGzip) reply.contentEncoding = "gzip";
  reply.policy = kPagePolicy;
  reply.policyAfterLength = true;
  return reply;
}

}  // namespace

Reply handleRequest(const ParsedRequest& request, ControlApi& api) {
  switch (request.verdict) {
    case RequestVerdict::kBadRequest: return makeReply(request, http::status::bad_request, kPlainText, "Bad request\n");
    case RequestVerdict::kForbidden: return makeReply(request, http::status::forbidden, kPlainText, "Forbidden\n");
    case RequestVerdict::kAllowed: break;
  }
  switch (request.route) {
    case Route::kServer: {
      if (request.method != http::verb::options) {
        return makeReply(request, http::status::bad_request, kPlainText, "Bad request\n");
      }
      Reply reply = makeReply(request, http::status::no_content, "", "");
      reply.allow = "GET, HEAD, POST, OPTIONS";
      return reply;
    }
    case Route::kStatus: return makeReply(request, http::status::ok, "application/json", api.statusBody());
    case Route::kView: return makeReply(request, http::status::ok, "application/json", api.viewBody());
    case Route::kCheck: return makeReply(request, http::status::ok, "application/json", api.checkBody());
    case Route::kHotkeys: {
      HotkeysReply reply = request.method == http::verb::post ? api.changeHotkeys(request.body) : api.hotkeys();
      return makeReply(request, static_cast<http::status>(reply.status), "application/json", reply.body);
    }
    case Route::kAction:
      api.runAction(request.body);
      return makeReply(request, http::status::ok, "application/json", std::string(kActionReply));
    case Route::kPage:
    case Route::kGuide: return pageReply(request);
  }
  return makeReply(request, http::status::internal_server_error, kPlainText, "\n");
}

Reply refusal(http::status status, std::string body) {
  Reply reply;
  reply.status = status;
  reply.keepAlive = false;
  reply.contentType = kPlainText;
  reply.body = std::move(body);
  return reply;
}

}  // namespace vistrel
