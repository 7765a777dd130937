// What the control server answers before any handler runs: which requests
// it refuses, and which route serves the rest. Pure functions.
//
// The API needs no token, so local tools keep working, but a web page the
// user visits must not drive it: a Host other than the loopback address and
// port is refused (DNS rebinding), and an action carrying a foreign Origin
// or a cross-site Sec-Fetch-Site is refused (cross-site form posts need no
// preflight).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace vistrel {

// kServer: the target "*", which asks about the server itself (OPTIONS *).
enum class Route { kPage, kStatus, kAction, kView, kHotkeys, kGuide, kCheck, kServer };
enum class RequestVerdict { kAllowed, kForbidden, kBadRequest };

// What the request checks look at: the target, its route, and the first
// value and the count of each field they read.
struct RequestView {
  std::string_view target;
  Route route = Route::kPage;  // routeFor(target)
  std::size_t hostHeaders = 0;
  std::string_view host;
  std::size_t originHeaders = 0;
  std::string_view origin;
  std::size_t fetchSiteHeaders = 0;
  std::string_view secFetchSite;
  unsigned version = 11;  // 10 for HTTP/1.0
};

// The route for a request target, by its path (the query is not part of it).
Route routeFor(std::string_view target);

RequestVerdict checkRequest(const RequestView& request, int port);

// Whether the connection stays open after the reply, from the version and
// the first Connection field, if any, as RFC 9112 section 9.3 has
// it: HTTP/1.1 unless the field lists "close", HTTP/1.0 only when it lists
// "keep-alive" (tokens compared without regard to case).
bool connectionKeepsAlive(unsigned version, std::optional<std::string_view> connection);

}  // namespace vistrel
