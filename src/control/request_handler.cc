/*
 * Turns one parsed request into a complete reply. handleRequest gathers what the policy judges,
 * lets checkRequest refuse before anything runs, then routes by path to the replies and actions of
 * api.h, building each reply with makeResponse. mayBlock uses the same routing to tell, without
 * running anything, which requests can take long. refusal makes a reply where there is no request
 * to answer from.
 */
#include "src/control/request_handler.h"

#include "src/control/api.h"
#include "src/control/request_policy.h"

namespace vistrel {

namespace http = boost::beast::http;

namespace {

// No other site may show any of this in a frame: one click there on a
// framed page would run its actions as the page's own requests.
void setCommonHeaders(Response& response) {
  response.set("X-Content-Type-Options", "nosniff");
  response.set("X-Frame-Options", "DENY");
  response.set("Content-Security-Policy", "frame-ancestors 'none'");
}

// The page loads nothing but itself: its own inline script and style, and
// requests to this server.
constexpr std::string_view kPagePolicy =
    "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; connect-src 'self'; "
    "img-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

}  // namespace

Response makeResponse(const Request& request, http::status status, std::string_view contentType, std::string body) {
  Response response{status, request.version()};
  response.set(http::field::content_type, contentType);
  setCommonHeaders(response);
  response.body() = std::move(body);
  // What this writes depends on the version already set: an HTTP/1.1 reply gets a Connection field
  // only to close, an HTTP/1.0 reply only to stay open.
  response.keep_alive(request.keep_alive());
  // Sets Content-Length from the body as it stands, so the body has to be in place before this and
  // may be emptied for HEAD only after it: "Bad request\n" gives 12 either way.
  response.prepare_payload();
  // A reply to HEAD says how long the body would be and carries none.
  if (request.method() == http::verb::head) response.body().clear();
  return response;
}

// Has to agree with the switch in handleRequest, which runs an action whatever the method but
// changes hotkeys only on POST. Policy is not asked, so a request that is refused later can still
// count as blocking.
bool mayBlock(const Request& request) {
  Route route = routeFor(std::string_view(request.target().data(), request.target().size()));
  return route == Route::kAction || (route == Route::kHotkeys && request.method() == http::verb::post);
}

Response handleRequest(const Request& request, int port) {
  // The view's strings point into request and hold only as long as it does.
  RequestView view;
  view.target = std::string_view(request.target().data(), request.target().size());
  // Looking a field up gives an empty string when it is absent and the first value when it is
  // repeated, so the count is what tells a missing or doubled Host from an empty one.
  view.hostHeaders = request.count(http::field::host);
  view.host = std::string_view(request[http::field::host].data(), request[http::field::host].size());
  view.hasOrigin = request.count(http::field::origin) > 0;
  view.origin = std::string_view(request[http::field::origin].data(), request[http::field::origin].size());
  auto fetchSite = request["Sec-Fetch-Site"];
  view.secFetchSite = std::string_view(fetchSite.data(), fetchSite.size());
  view.originHeaders = request.count(http::field::origin);
  view.fetchSiteHeaders = request.count("Sec-Fetch-Site");
  view.version = request.version();

  switch (checkRequest(view, port)) {
    case RequestVerdict::kBadRequest:
      return makeResponse(request, http::status::bad_request, "text/plain; charset=utf-8", "Bad request\n");
    case RequestVerdict::kForbidden:
      return makeResponse(request, http::status::forbidden, "text/plain; charset=utf-8", "Forbidden\n");
    case RequestVerdict::kAllowed: break;
  }
  // routeFor would find no API path in "*" and answer with the control page, so it is taken out
  // first.
  if (view.target == "*") {
    // OPTIONS * asks about the server itself.
    if (request.method() != http::verb::options) {
      return makeResponse(request, http::status::bad_request, "text/plain; charset=utf-8", "Bad request\n");
    }
    // The body has to be empty here: prepare_payload throws for a 204 that has one.
    Response response = makeResponse(request, http::status::no_content, "text/plain; charset=utf-8", "");
    response.erase(http::field::content_type);
    response.set(http::field::allow, "GET, HEAD, POST, OPTIONS");
    return response;
  }
  switch (routeFor(view.target)) {
    case Route::kStatus: return makeResponse(request, http::status::ok, "application/json", statusReplyBody());
    case Route::kView: return makeResponse(request, http::status::ok, "application/json", viewReplyBody());
    case Route::kHotkeys: {
      // Only POST applies the body; other methods just read the bindings. A change that cannot be
      // made becomes a 400 whose JSON says why.
      HotkeysReply reply = request.method() == http::verb::post ? changeHotkeys(request.body()) : hotkeysReply();
      return makeResponse(request, reply.ok ? http::status::ok : http::status::bad_request, "application/json",
                          reply.body);
    }
    case Route::kAction:
      // runAction returns nothing, so an unknown name or a body that does not decode gets the same
      // reply as an action that ran.
      runAction(decodeActionRequest(request.body()));
      return makeResponse(request, http::status::ok, "application/json", std::string(kActionReply));
    case Route::kPage: {
      std::string_view page = embeddedUiHtml();
      if (page.empty()) {
        return makeResponse(request, http::status::internal_server_error, "text/plain; charset=utf-8", "UI missing\n");
      }
      Response response = makeResponse(request, http::status::ok, "text/html; charset=utf-8", std::string(page));
      // set replaces the policy from setCommonHeaders instead of adding to it, which is why
      // kPagePolicy repeats frame-ancestors.
      response.set("Content-Security-Policy", kPagePolicy);
      return response;
    }
  }
  return makeResponse(request, http::status::internal_server_error, "text/plain; charset=utf-8", "\n");
}

// With no request to follow, the version is fixed at 11 (HTTP/1.1) and the reply announces that
// the connection closes.
Response refusal(http::status status, std::string body) {
  Response response{status, 11};
  response.set(http::field::content_type, "text/plain; charset=utf-8");
  setCommonHeaders(response);
  response.body() = std::move(body);
  response.keep_alive(false);
  response.prepare_payload();
  return response;
}

}  // namespace vistrel
