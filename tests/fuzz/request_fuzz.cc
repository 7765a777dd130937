// Raw request bytes through the parser the server uses, with its limits,
// then read into what the handler sees (route, checks, framing); a request
// answered on the I/O thread is answered, and its reply must read back as
// one whole HTTP message.
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstddef>
#include <cstdint>
#include <string>

#include "src/app/app.h"
#include "src/os/sim/sim_os.h"
#include "src/ui/control/http/parsed_request.h"
#include "src/ui/control/http/reply_bytes.h"
#include "src/ui/control/request_handler.h"

namespace http = boost::beast::http;

namespace {

// The answers come from an App on a simulated desktop, never started: no
// thread, nothing read from disk.
vistrel::ControlApi& api() {
  static auto* sim = new vistrel::SimOs();
  static auto* app = new vistrel::App(sim->os());
  static auto* api = new vistrel::ControlApi(*app);
  return *api;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  http::request_parser<http::string_body> parser;
  parser.header_limit(8 * 1024);
  parser.body_limit(64 * 1024);
  parser.eager(true);
  boost::beast::error_code error;
  parser.put(boost::asio::buffer(data, size), error);
  if (error || !parser.is_header_done()) return 0;
  vistrel::ParsedRequest request = vistrel::parseRequest(parser.release(), 8080);
  // Actions change the program and may wait on windows: parsed and checked only.
  if (vistrel::mayBlock(request)) return 0;

  std::string bytes;
  vistrel::appendReplyBytes(vistrel::handleRequest(request, api()), bytes);
  http::response_parser<http::string_body> reply;
  reply.eager(true);
  reply.skip(request.method == http::verb::head);
  reply.body_limit(1 << 20);
  std::size_t used = reply.put(boost::asio::buffer(bytes), error);
  if (error || !reply.is_done() || used != bytes.size()) __builtin_trap();
  return 0;
}
