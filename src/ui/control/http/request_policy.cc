#include "src/ui/control/http/request_policy.h"

#include <charconv>
#include <optional>
#include <string>

#include "src/base/ascii.h"

namespace vistrel {
namespace {

// True iff value is prefix, a loopback name, ':' and the port, exactly
// (letter case aside): no other spelling of the address is taken.
bool isLoopbackAuthority(std::string_view value, std::string_view prefix, int port) {
  if (value.size() < prefix.size() || !equalIgnoringAsciiCase(value.substr(0, prefix.size()), prefix)) return false;
  value.remove_prefix(prefix.size());
  char digits[16];
  std::size_t length = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, port).ptr - digits);
  std::string_view portText(digits, length);
  std::size_t colon = value.rfind(':');
  if (colon == std::string_view::npos || value.substr(colon + 1) != portText) return false;
  std::string_view host = value.substr(0, colon);
  return equalIgnoringAsciiCase(host, "127.0.0.1") || equalIgnoringAsciiCase(host, "localhost");
}

// The authority of an absolute-form target ("http://host:port/path"), or
// nothing for the origin form.
std::optional<std::string_view> absoluteAuthority(std::string_view target) {
  constexpr std::string_view kScheme = "http://";
  if (target.size() < kScheme.size() || !equalIgnoringAsciiCase(target.substr(0, kScheme.size()), kScheme)) {
    return std::nullopt;
  }
  std::string_view rest = target.substr(kScheme.size());
  return rest.substr(0, rest.find_first_of("/?"));
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path with percent-encoded unreserved characters decoded.
std::string decodeUnreserved(std::string_view raw) {
  std::string path;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '%' && i + 2 < raw.size() && hexValue(raw[i + 1]) >= 0 && hexValue(raw[i + 2]) >= 0) {
      char c = static_cast<char>(hexValue(raw[i + 1]) * 16 + hexValue(raw[i + 2]));
      bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '.' || c == '_' || c == '~';
      if (unreserved) {
        path += c;
        i += 2;
        continue;
      }
    }
    path += raw[i];
  }
  return path;
}

// The path a target names, compared as RFC 3986 6.2.2 compares: from the
// absolute form too, with percent-encoded unreserved characters decoded.
// Views into the target where nothing needs decoding (nearly always).
std::string_view pathOf(std::string_view target, std::string& decoded) {
  if (std::optional<std::string_view> authority = absoluteAuthority(target)) {
    std::size_t start = target.find(*authority) + authority->size();
    target = target.substr(start);
    if (target.empty() || target[0] != '/') return "/";
  }
  std::string_view raw = target.substr(0, target.find('?'));
  if (raw.find('%') == std::string_view::npos) return raw;
  decoded = decodeUnreserved(raw);
  return decoded;
}

}  // namespace

Route routeFor(std::string_view target) {
  if (target == "*") return Route::kServer;
  std::string decoded;
  std::string_view path = pathOf(target, decoded);
  if (path == "/api/status") return Route::kStatus;
  if (path == "/api/action") return Route::kAction;
  if (path == "/api/view") return Route::kView;
  if (path == "/api/hotkeys") return Route::kHotkeys;
  if (path == "/api/check") return Route::kCheck;
  if (path == "/guide") return Route::kGuide;
  return Route::kPage;
}

RequestVerdict checkRequest(const RequestView& request, int port) {
  if (request.hostHeaders > 1) return RequestVerdict::kBadRequest;
  // HTTP/1.1 requires Host (RFC 9112 3.2); HTTP/1.0 tools may leave it out.
  if (request.hostHeaders == 0 && request.version >= 11) return RequestVerdict::kBadRequest;
  // An absolute-form target names the authority itself, and it counts.
  if (std::optional<std::string_view> authority = absoluteAuthority(request.target);
      authority && !isLoopbackAuthority(*authority, "", port)) {
    return RequestVerdict::kForbidden;
  }
  // No Host at all comes from a local tool speaking HTTP/1.0, never a browser.
  if (request.hostHeaders == 1 && !isLoopbackAuthority(request.host, "", port)) return RequestVerdict::kForbidden;
  // What changes the program is guarded against other sites' pages.
  if (request.route != Route::kAction && request.route != Route::kHotkeys) return RequestVerdict::kAllowed;
  // One Origin, one Sec-Fetch-Site, one value each: a list or a second
  // header could hide a foreign value behind a local one.
  if (request.originHeaders > 1 || request.fetchSiteHeaders > 1) return RequestVerdict::kForbidden;
  if (request.originHeaders > 0 && !isLoopbackAuthority(request.origin, "http://", port)) {
    return RequestVerdict::kForbidden;
  }
  if (request.secFetchSite.find(',') != std::string_view::npos) return RequestVerdict::kForbidden;
  if (equalIgnoringAsciiCase(request.secFetchSite, "cross-site") ||
      equalIgnoringAsciiCase(request.secFetchSite, "same-site")) {
    return RequestVerdict::kForbidden;
  }
  return RequestVerdict::kAllowed;
}

namespace {

bool listsToken(std::string_view list, std::string_view token) {
  while (!list.empty()) {
    std::size_t comma = list.find(',');
    std::string_view item = list.substr(0, comma);
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    std::size_t first = item.find_first_not_of(" \t");
    if (first == std::string_view::npos) continue;
    item = item.substr(first, item.find_last_not_of(" \t") - first + 1);
    if (equalIgnoringAsciiCase(item, token)) return true;
  }
  return false;
}

}  // namespace

bool connectionKeepsAlive(unsigned version, std::optional<std::string_view> connection) {
  if (version < 11) return connection && listsToken(*connection, "keep-alive");
  return !connection || !listsToken(*connection, "close");
}

}  // namespace vistrel
