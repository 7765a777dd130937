// A plain HTTP client for tests: sends raw request bytes on a loopback
// connection and reads what comes back until the server closes or a reply
// is complete.
#pragma once

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <string>

namespace vistrel::testing {

namespace beast = boost::beast;
namespace http = beast::http;
using tcp = boost::asio::ip::tcp;

struct Reply {
  int status = 0;
  std::string contentType;
  std::string body;
  bool nosniff = false;
  bool allowOrigin = false;
  bool keepAlive = false;
  std::string frameOptions;
  std::string contentSecurityPolicy;
  std::string allow;
  std::string contentEncoding;
  std::string vary;
  std::size_t contentLength = 0;
};

class Connection {
 public:
  explicit Connection(int port) : socket_(io_) {
    socket_.connect(tcp::endpoint(boost::asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port)));
  }

  void sendRaw(const std::string& bytes) { boost::asio::write(socket_, boost::asio::buffer(bytes)); }

  // Sends every byte in a segment of its own, so the server reads the
  // bytes in many small pieces.
  void sendByteByByte(const std::string& bytes) {
    socket_.set_option(tcp::no_delay(true));
    for (char byte : bytes) boost::asio::write(socket_, boost::asio::buffer(&byte, 1));
  }

  // Reads one reply; status 0 when the server closed the connection instead.
  Reply read() {
    http::response<http::string_body> response;
    beast::error_code error;
    http::read(socket_, buffer_, response, error);
    Reply reply;
    if (error) return reply;
    reply.status = static_cast<int>(response.result_int());
    reply.contentType = std::string(response[http::field::content_type]);
    reply.body = response.body();
    reply.nosniff = response["X-Content-Type-Options"] == "nosniff";
    reply.contentEncoding = std::string(response[http::field::content_encoding]);
    reply.vary = std::string(response[http::field::vary]);
    reply.allowOrigin = response.count(http::field::access_control_allow_origin) > 0;
    reply.keepAlive = response.keep_alive();
    reply.frameOptions = std::string(response["X-Frame-Options"]);
    reply.contentSecurityPolicy = std::string(response["Content-Security-Policy"]);
    return reply;
  }

  // Reads the head of a reply that has no body whatever its Content-Length
  // says (to HEAD), or an interim 1xx reply.
  Reply readHead() {
    http::response_parser<http::empty_body> parser;
    parser.skip(true);
    beast::error_code error;
    http::read_header(socket_, buffer_, parser, error);
    Reply reply;
    if (error) return reply;
    const auto& response = parser.get();
    reply.status = static_cast<int>(response.result_int());
    reply.allow = std::string(response[http::field::allow]);
    if (response.count(http::field::content_length)) {
      reply.contentLength = std::stoul(std::string(response[http::field::content_length]));
    }
    return reply;
  }

  // The client's own port.
  int localPort() { return socket_.local_endpoint().port(); }

  // True iff the server has reset the connection (an abortive close).
  bool resetByServer() {
    char byte;
    beast::error_code error;
    socket_.read_some(boost::asio::buffer(&byte, 1), error);
    return error == boost::asio::error::connection_reset;
  }

  // True iff the server has closed the connection (reads end of stream).
  bool closedByServer() {
    char byte;
    beast::error_code error;
    socket_.read_some(boost::asio::buffer(&byte, 1), error);
    return error == boost::asio::error::eof || error == boost::asio::error::connection_reset;
  }

  Reply request(const std::string& method, const std::string& target, const std::string& body = "",
                const std::string& extraHeaders = "", const std::string& host = "") {
    std::string hostHeader = host.empty() ? "127.0.0.1:" + std::to_string(port()) : host;
    sendRaw(method + " " + target + " HTTP/1.1\r\nHost: " + hostHeader + "\r\n" + extraHeaders +
            "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    return read();
  }

  int port() const { return socket_.remote_endpoint().port(); }

 private:
  boost::asio::io_context io_;
  tcp::socket socket_;
  beast::flat_buffer buffer_;
};

inline Reply request(int port, const std::string& method, const std::string& target, const std::string& body = "",
                     const std::string& extraHeaders = "") {
  Connection connection(port);
  return connection.request(method, target, body, extraHeaders);
}

}  // namespace vistrel::testing
