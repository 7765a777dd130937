// Raw request bytes through the parser the server uses, with its limits,
// then its request checks and routing.
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstddef>
#include <cstdint>

#include "src/control/request_policy.h"

namespace http = boost::beast::http;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  http::request_parser<http::string_body> parser;
  parser.header_limit(8 * 1024);
  parser.body_limit(64 * 1024);
  parser.eager(true);
  boost::beast::error_code error;
  parser.put(boost::asio::buffer(data, size), error);
  if (error || !parser.is_header_done()) return 0;
  const auto& request = parser.get();
  vistrel::RequestView view;
  view.target = std::string_view(request.target().data(), request.target().size());
  view.hostHeaders = request.count(http::field::host);
  view.host = std::string_view(request[http::field::host].data(), request[http::field::host].size());
  view.hasOrigin = request.count(http::field::origin) > 0;
  view.origin = std::string_view(request[http::field::origin].data(), request[http::field::origin].size());
  view.originHeaders = request.count(http::field::origin);
  view.fetchSiteHeaders = request.count("Sec-Fetch-Site");
  view.version = request.version();
  vistrel::checkRequest(view, 8080);
  vistrel::routeFor(view.target);
  return 0;
}
