#include "src/ui/control/http/parsed_request.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

#include "src/base/ascii.h"
#include "src/ui/control/http/gzip.h"

namespace vistrel {
namespace {

namespace http = boost::beast::http;

std::string_view viewOf(boost::beast::string_view text) { return std::string_view(text.data(), text.size()); }

// Counts a field and keeps its first value, the one a lookup by name finds.
void note(std::string_view value, std::size_t& count, std::string_view& first) {
  if (count++ == 0) first = value;
}

}  // namespace

ParsedRequest parseRequest(Request request, int port) {
  RequestView view;
  view.target = viewOf(request.target());
  view.version = request.version();
  std::optional<std::string_view> connection;
  std::size_t acceptEncodings = 0;
  std::string_view acceptEncoding;
  // Names compared as text: a lookup by Beast's field enum goes through its
  // table of every field's name (7 KB), which nothing else needs.
  for (const auto& field : request) {
    std::string_view name = viewOf(field.name_string());
    std::string_view value = viewOf(field.value());
    if (equalIgnoringAsciiCase(name, "Host")) {
      note(value, view.hostHeaders, view.host);
    } else if (equalIgnoringAsciiCase(name, "Origin")) {
      note(value, view.originHeaders, view.origin);
    } else if (equalIgnoringAsciiCase(name, "Sec-Fetch-Site")) {
      note(value, view.fetchSiteHeaders, view.secFetchSite);
    } else if (equalIgnoringAsciiCase(name, "Connection")) {
      if (!connection) connection = value;
    } else if (equalIgnoringAsciiCase(name, "Accept-Encoding")) {
      note(value, acceptEncodings, acceptEncoding);
    }
  }
  view.route = routeFor(view.target);

  ParsedRequest parsed;
  parsed.route = view.route;
  parsed.verdict = checkRequest(view, port);
  parsed.method = request.method();
  parsed.version = view.version;
  // Not Beast's keep_alive(): its token-list parser is 7 KB of the program.
  parsed.keepAlive = connectionKeepsAlive(view.version, connection);
  parsed.acceptsGzip = acceptsGzip(acceptEncoding);
  parsed.body = std::move(request.body());
  return parsed;
}

bool mayBlock(const ParsedRequest& request) {
  // The check's report is read from the disk.
  return request.route == Route::kAction || request.route == Route::kCheck ||
         (request.route == Route::kHotkeys && request.method == http::verb::post);
}

}  // namespace vistrel
