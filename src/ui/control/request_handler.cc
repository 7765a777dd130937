#include "src/ui/control/request_handler.h"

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

Reply makeReply(const Request& request, http::status status, std::string_view contentType, std::string body) {
  Reply reply;
  reply.status = status;
  reply.version = request.version();
  // Not Beast's keep_alive(): its token-list parser is 7 KB of the program.
  auto connection = request.find("Connection");
  reply.keepAlive = connectionKeepsAlive(
      request.version(), connection == request.end() ? std::nullopt
                                                     : std::optional<std::string_view>(std::string_view(
                                                           connection->value().data(), connection->value().size())));
  // A reply to HEAD says how long the body would be and carries none.
  reply.headOnly = request.method() == http::verb::head;
  reply.contentType = contentType;
  reply.body = std::move(body);
  return reply;
}

RequestView viewOf(const Request& request) {
  RequestView view;
  view.target = std::string_view(request.target().data(), request.target().size());
  // Headers looked up by name: a lookup by Beast's field enum goes through
  // its table of every field's name (7 KB), which nothing else needs.
  view.hostHeaders = request.count("Host");
  view.host = std::string_view(request["Host"].data(), request["Host"].size());
  view.hasOrigin = request.count("Origin") > 0;
  view.origin = std::string_view(request["Origin"].data(), request["Origin"].size());
  auto fetchSite = request["Sec-Fetch-Site"];
  view.secFetchSite = std::string_view(fetchSite.data(), fetchSite.size());
  view.originHeaders = request.count("Origin");
  view.fetchSiteHeaders = request.count("Sec-Fetch-Site");
  view.version = request.version();
  return view;
}

bool mayBlock(const Request& request) {
  Route route = routeFor(std::string_view(request.target().data(), request.target().size()));
  // The check's report is read from the disk.
  return route == Route::kAction || route == Route::kCheck ||
         (route == Route::kHotkeys && request.method() == http::verb::post);
}

Reply handleRequest(const Request& request, int port, ControlApi& api) {
  RequestView view = viewOf(request);
  switch (checkRequest(view, port)) {
    case RequestVerdict::kBadRequest: return makeReply(request, http::status::bad_request, kPlainText, "Bad request\n");
    case RequestVerdict::kForbidden: return makeReply(request, http::status::forbidden, kPlainText, "Forbidden\n");
    case RequestVerdict::kAllowed: break;
  }
  if (view.target == "*") {
    // OPTIONS * asks about the server itself.
    if (request.method() != http::verb::options) {
      return makeReply(request, http::status::bad_request, kPlainText, "Bad request\n");
    }
    Reply reply = makeReply(request, http::status::no_content, "", "");
    reply.allow = "GET, HEAD, POST, OPTIONS";
    return reply;
  }
  Route route = routeFor(view.target);
  switch (route) {
    case Route::kStatus: return makeReply(request, http::status::ok, "application/json", api.statusBody());
    case Route::kView: return makeReply(request, http::status::ok, "application/json", api.viewBody());
    case Route::kCheck: return makeReply(request, http::status::ok, "application/json", api.checkBody());
    case Route::kHotkeys: {
      HotkeysReply reply = request.method() == http::verb::post ? api.changeHotkeys(request.body()) : api.hotkeys();
      return makeReply(request, static_cast<http::status>(reply.status), "application/json", reply.body);
    }
    case Route::kAction:
      api.runAction(request.body());
      return makeReply(request, http::status::ok, "application/json", std::string(kActionReply));
    case Route::kPage:
    case Route::kGuide: {
      std::string_view packed = route == Route::kGuide ? embeddedGuideGzip() : embeddedUiGzip();
      bool sendPacked =
          acceptsGzip(std::string_view(request["Accept-Encoding"].data(), request["Accept-Encoding"].size()));
      // A client that takes no gzip (curl without --compressed, a script)
      // gets the page unpacked here.
      std::optional<std::string> page = sendPacked ? std::optional<std::string>(packed) : gunzip(packed);
      if (packed.empty() || !page) {
        return makeReply(request, http::status::internal_server_error, kPlainText, "UI missing\n");
      }
      Reply reply = makeReply(request, http::status::ok, "text/html; charset=utf-8", std::move(*page));
      reply.negotiated = true;
      if (sendPacked) reply.contentEncoding = "gzip";
      reply.policy = kPagePolicy;
      reply.policyAfterLength = true;
      return reply;
    }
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
