#include "src/control/request_policy.h"

#include <string>

#include "src/base/ascii.h"

namespace vistrel {
namespace {

// True iff value is prefix, a loopback name, ':' and the port, exactly
// (letter case aside): no other spelling of the address is taken.
bool isLoopbackAuthority(std::string_view value, std::string_view prefix, int port) {
  for (std::string_view host : {"127.0.0.1", "localhost"}) {
    std::string expected(prefix);
    expected.append(host).append(1, ':').append(std::to_string(port));
    if (equalIgnoringAsciiCase(value, expected)) return true;
  }
  return false;
}

}  // namespace

Route routeFor(std::string_view target) {
  std::string_view path = target.substr(0, target.find('?'));
  if (path == "/api/status") return Route::kStatus;
  if (path == "/api/action") return Route::kAction;
  if (path == "/api/view") return Route::kView;
  if (path == "/api/hotkeys") return Route::kHotkeys;
  return Route::kPage;
}

RequestVerdict checkRequest(const RequestView& request, int port) {
  if (request.hostHeaders > 1) return RequestVerdict::kBadRequest;
  // No Host at all comes from a local tool speaking HTTP/1.0, never a browser.
  if (request.hostHeaders == 1 && !isLoopbackAuthority(request.host, "", port)) return RequestVerdict::kForbidden;
  // What changes the program is guarded against other sites' pages.
  Route route = routeFor(request.target);
  if (route != Route::kAction && route != Route::kHotkeys) return RequestVerdict::kAllowed;
  if (request.hasOrigin && !isLoopbackAuthority(request.origin, "http://", port)) return RequestVerdict::kForbidden;
  if (equalIgnoringAsciiCase(request.secFetchSite, "cross-site") ||
      equalIgnoringAsciiCase(request.secFetchSite, "same-site")) {
    return RequestVerdict::kForbidden;
  }
  return RequestVerdict::kAllowed;
}

}  // namespace vistrel
