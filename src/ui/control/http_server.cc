#include "src/ui/control/http_server.h"

#include <algorithm>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "src/base/bounded_call.h"
#include "src/base/mutex.h"
#include "src/base/on_demand_pool.h"
#include "src/base/thread_annotations.h"
#include "src/os/listener.h"
#include "src/ui/control/http/owner_gate.h"
#include "src/ui/control/http/reply_bytes.h"
#include "src/ui/control/request_handler.h"

namespace vistrel {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// What the listener and its connections share. Past maxConnections the
// listener stops accepting, so further clients wait in the system's backlog
// until a connection ends, and resumes as soon as one does.
struct ServerShared {
  explicit ServerShared(ControlApi& api) : api(api) {}
  ControlApi& api;
  ControlServerLimits limits;
  std::uint32_t address = 0;  // the listener's, host order
  int port = 0;
  OwnerGate* gate = nullptr;  // set once before the first accept; I/O thread
  Mutex mutex;
  CondVar requestsDone;
  int requestsOnWorkers GUARDED_BY(mutex) = 0;
  std::size_t connections GUARDED_BY(mutex) = 0;
  bool acceptPaused GUARDED_BY(mutex) = false;
  std::function<void()> resumeAccept;  // set once before the first accept

  void workerStarted() EXCLUDES(mutex) {
    MutexLock lock(mutex);
    ++requestsOnWorkers;
  }
  void workerDone() EXCLUDES(mutex) {
    MutexLock lock(mutex);
    if (--requestsOnWorkers == 0) requestsDone.signalAll();
  }
  bool waitForWorkers(std::chrono::milliseconds limit) EXCLUDES(mutex) {
    MutexLock lock(mutex);
    return requestsDone.waitFor(mutex, limit, [this]() REQUIRES(mutex) { return requestsOnWorkers == 0; });
  }

  bool underPressure() {
    MutexLock lock(mutex);
    return connections >= limits.pressureConnections;
  }

  // Counts a new connection; returns true iff the listener may accept another.
  bool opened() {
    MutexLock lock(mutex);
    acceptPaused = ++connections >= limits.maxConnections;
    return !acceptPaused;
  }

  void closed() {
    bool resume;
    {
      MutexLock lock(mutex);
      --connections;
      resume = acceptPaused;
      acceptPaused = false;
    }
    if (resume) resumeAccept();
  }
};

constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

using Clock = std::chrono::steady_clock;

// One connection: requests read and answered one after another, pipelined
// ones included. Everything here runs on the I/O thread, except the
// handling of an action, which runs on a worker and posts its reply back.
//
// Costs per request are kept to one wait, one read and one write: replies
// go out with a plain non-blocking write (asynchronously only when the
// socket will not take them whole), and deadlines are checked by the
// server's sweep instead of arming a timer for every request.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, std::shared_ptr<ServerShared> shared)
      : socket_(std::move(socket)), shared_(std::move(shared)) {}
  ~Session() { shared_->closed(); }

  void start() {
    beast::error_code error;
    socket_.non_blocking(true, error);
    if (error) return close();
    beginRequest();
    tcp::endpoint client = socket_.remote_endpoint(error);
    if (error || !client.address().is_v4()) return admit(false);
    // Nothing is read until the client's user is known: the connection
    // waits for its batch's verdict, within its request's deadline.
    LoopbackConnection ends{client.address().to_v4().to_uint(), client.port(), shared_->address,
                            static_cast<std::uint16_t>(shared_->port)};
    shared_->gate->check(ends, [self = shared_from_this()](bool mayServe) { self->admit(mayServe); });
  }

  // When the server stops: a reset instead of a close. The side that closes
  // first keeps the connection in TIME_WAIT for minutes, and on Windows a
  // port whose connections linger so may refuse the next run's exclusive
  // listener ("Using SO_REUSEADDR and SO_EXCLUSIVEADDRUSE"), which would
  // move the page to another address. A zero linger time closes at once.
  void reset() {
    if (!socket_.is_open()) return;
    beast::error_code ignored;
    socket_.set_option(net::socket_base::linger(true, 0), ignored);
    socket_.close(ignored);
  }

  // Only this program's user is served; anyone else gets 403 and nothing
  // else, whatever they send: one write and a close, nothing parsed.
  void admit(bool mayServe) {
    if (!socket_.is_open()) return;
    if (!mayServe) return replyAndClose(http::status::forbidden, "Forbidden\n");
    readMore();
  }

  // Called by the sweep.
  void closeIfPastDeadline(Clock::time_point now) {
    if (now >= deadline_) close();
  }

 private:
  // What to do once a write has gone out whole.
  enum class After { kParse, kNextRequest, kClose };

  void beginRequest() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(shared_->limits.headerLimit));
    parser_->body_limit(shared_->limits.bodyLimit);
    headChecked_ = false;
    // One deadline for the whole request and its reply, set once, so a
    // client that trickles bytes cannot hold the connection. When
    // connections pile up, the time to deliver the head is short: idle
    // sockets are closed first and nobody is locked out.
    const ControlServerLimits& limits = shared_->limits;
    deadline_ = Clock::now() + (shared_->underPressure() ? std::min(limits.headDeadline, limits.requestDeadline)
                                                         : limits.requestDeadline);
  }

  void readMore() {
    socket_.async_read_some(
        buffer_.prepare(kReadSize),
        [self = shared_from_this()](beast::error_code error, std::size_t bytes) { self->onRead(error, bytes); });
  }

  void onRead(beast::error_code error, std::size_t bytes) {
    // The end of the stream ends the connection, between requests or
    // inside one (nobody is left to answer); so does a timeout or a reset.
    if (error || !socket_.is_open()) return close();
    buffer_.commit(bytes);
    parseBuffered();
  }

  // Parses what has arrived and answers every complete request in it.
  void parseBuffered() {
    for (;;) {
      if (parser_->is_done()) {
        if (!answer()) return;
        beginRequest();
        continue;
      }
      if (buffer_.size() == 0) return readMore();
      beast::error_code error;
      buffer_.consume(parser_->put(buffer_.data(), error));
      if (error == http::error::need_more) return readMore();
      if (error) return refuse(error);
      if (parser_->is_header_done() && !headChecked_) {
        headChecked_ = true;
        if (!checkHead()) return;
      }
    }
  }

  // Whether reading the request may go on here.
  bool checkHead() {
    const Request& head = parser_->get();
    // A Transfer-Encoding whose last coding is not chunked leaves the
    // body's end unknown: the request cannot be framed (RFC 9112 6.3).
    if (head.count("Transfer-Encoding") && !parser_->chunked()) {
      replyAndClose(http::status::bad_request, "Bad request\n");
      return false;
    }
    if (head.version() >= 11 && beast::iequals(head["Expect"], "100-continue") && !parser_->is_done()) {
      // The client waits for this before it sends the body (RFC 9110 10.1.1).
      out_.assign(kContinue);
      return send(After::kParse);
    }
    return true;
  }

  void refuse(beast::error_code error) {
    if (error == http::error::body_limit) return replyAndClose(http::status::payload_too_large, "Payload too large\n");
    if (error == http::error::header_limit) {
      return replyAndClose(http::status::request_header_fields_too_large, "Header fields too large\n");
    }
    if (error.category() == http::make_error_code(http::error::bad_target).category()) {
      return replyAndClose(http::status::bad_request, "Bad request\n");
    }
    close();
  }

  // Answers the complete request; whether the next one may be read here.
  bool answer() {
    // The parsed request owns what it needs, the body moved out of the
    // parser's message; beginRequest() sets up a fresh parser for the next.
    ParsedRequest request = parseRequest(parser_->release(), shared_->port);
    if (!mayBlock(request)) return sendReply(handleRequest(request, shared_->api));
    // Off the I/O thread, and with no deadline while it runs: it may wait
    // for a window that stopped answering. The reply gets a deadline of its own.
    deadline_ = Clock::time_point::max();
    shared_->workerStarted();
    auto work = [self = shared_from_this(), request = std::move(request)] {
      Reply reply;
      try {
        reply = handleRequest(request, self->shared_->api);
      } catch (...) {  // out of memory, say: the worker must live on
        reply =
            makeReply(request, http::status::internal_server_error, "text/plain; charset=utf-8", "Internal error\n");
      }
      net::post(self->socket_.get_executor(),
                [self, reply = std::move(reply)]() mutable { self->sendWorkerReply(reply); });
      self->shared_->workerDone();
    };
    if (shared_->api.inBackground(std::move(work))) return false;
    // No worker to be had: the request is refused, never run here, where it
    // could hold up every other client.
    shared_->workerDone();
    deadline_ = Clock::now() + shared_->limits.requestDeadline;
    return sendReply(refusal(http::status::service_unavailable, "Busy\n"));
  }

  void sendWorkerReply(const Reply& reply) {
    if (!socket_.is_open()) return;
    deadline_ = Clock::now() + shared_->limits.requestDeadline;
    if (sendReply(reply)) {
      beginRequest();
      parseBuffered();
    }
  }

  bool sendReply(const Reply& reply) {
    out_.clear();
    appendReplyBytes(reply, out_);
    return send(reply.keepAlive ? After::kNextRequest : After::kClose);
  }

  void replyAndClose(http::status status, std::string body) { sendReply(refusal(status, std::move(body))); }

  // Writes out_. True when it went out whole and `after` is to carry on in
  // the caller; otherwise the rest goes out asynchronously and `after` is
  // done from there (or the connection is closed).
  bool send(After after) {
    beast::error_code error;
    std::size_t written = socket_.write_some(net::buffer(out_), error);
    if (error == net::error::would_block || error == net::error::try_again) {
      written = 0;
    } else if (error) {
      close();
      return false;
    }
    if (written == out_.size()) {
      if (after == After::kClose) {
        close();
        return false;
      }
      return true;
    }
    out_.erase(0, written);
    net::async_write(socket_, net::buffer(out_),
                     [self = shared_from_this(), after](beast::error_code error, std::size_t) {
                       if (error || after == After::kClose || !self->socket_.is_open()) return self->close();
                       if (after == After::kNextRequest) self->beginRequest();
                       self->parseBuffered();
                     });
    return false;
  }

  void close() {
    if (!socket_.is_open()) return;
    beast::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    socket_.close(ignored);
  }

  static constexpr std::size_t kReadSize = 8 * 1024;

  tcp::socket socket_;
  beast::flat_buffer buffer_;
  std::shared_ptr<ServerShared> shared_;
  std::optional<http::request_parser<http::string_body>> parser_;
  bool headChecked_ = false;
  Clock::time_point deadline_;
  std::string out_;
};

// The listener and the connections' deadlines. Time-driven work (the sweep
// of deadlines, a retry after a failed accept) is run by the I/O loop between
// handlers rather than by Asio timers: on Windows the first timer starts a
// thread of its own for the life of the program.
class Server {
 public:
  Server(net::io_context& io, tcp::acceptor acceptor, std::shared_ptr<ServerShared> shared,
         OwnerGate::RunElsewhere ownerReads)
      : io_(io),
        acceptor_(std::move(acceptor)),
        shared_(std::move(shared)),
        gate_([api = &shared_->api](const std::vector<LoopbackConnection>& ends) { return api->mayServe(ends); },
              std::move(ownerReads), [&io](OwnerGate::Task task) { net::post(io, std::move(task)); }) {
    shared_->gate = &gate_;
    // A deadline is noticed within a quarter of the shortest one.
    sweepPeriod_ = std::clamp(std::min(shared_->limits.headDeadline, shared_->limits.requestDeadline) / 4,
                              std::chrono::milliseconds(10), std::chrono::milliseconds(500));
  }

  void accept() {
    // One I/O thread: the sockets need no strand.
    acceptor_.async_accept(io_, [this](beast::error_code error, tcp::socket socket) {
      if (error) {
        // Out of handles, say: accepting again at once would only fail
        // again, as fast as the processor allows.
        acceptRetry_ = Clock::now() + kAcceptBackOff;
        return;
      }
      bool more = shared_->opened();
      auto session = std::make_shared<Session>(std::move(socket), shared_);
      session->start();
      watch(session);
      if (more) accept();
    });
  }

  // When the loop must next call housekeeping(); none while there are no
  // connections and no retry, so an idle server never wakes.
  std::optional<Clock::time_point> nextHousekeeping() const {
    std::optional<Clock::time_point> due = acceptRetry_;
    if (nextSweep_ && (!due || *nextSweep_ < *due)) due = nextSweep_;
    return due;
  }

  void housekeeping(Clock::time_point now) {
    if (acceptRetry_ && now >= *acceptRetry_) {
      acceptRetry_.reset();
      accept();
    }
    if (nextSweep_ && now >= *nextSweep_) sweep(now);
  }

  // Stops accepting and resets every connection.
  void close() {
    beast::error_code ignored;
    acceptor_.close(ignored);
    acceptRetry_.reset();
    for (const std::weak_ptr<Session>& weak : sessions_) {
      if (std::shared_ptr<Session> session = weak.lock()) session->reset();
    }
  }

 private:
  static constexpr std::chrono::milliseconds kAcceptBackOff{100};

  void watch(const std::shared_ptr<Session>& session) {
    sessions_.push_back(session);
    if (!nextSweep_) nextSweep_ = Clock::now() + sweepPeriod_;
  }

  void sweep(Clock::time_point now) {
    for (std::size_t i = 0; i < sessions_.size();) {
      if (std::shared_ptr<Session> session = sessions_[i].lock()) {
        session->closeIfPastDeadline(now);
        ++i;
      } else {
        sessions_[i] = std::move(sessions_.back());
        sessions_.pop_back();
      }
    }
    nextSweep_.reset();
    if (!sessions_.empty()) nextSweep_ = now + sweepPeriod_;
  }

  net::io_context& io_;
  tcp::acceptor acceptor_;
  std::shared_ptr<ServerShared> shared_;
  OwnerGate gate_;
  std::chrono::milliseconds sweepPeriod_;
  std::vector<std::weak_ptr<Session>> sessions_;
  std::optional<Clock::time_point> nextSweep_;
  std::optional<Clock::time_point> acceptRetry_;
};

// The I/O thread: one handler at a time, housekeeping when it is due, until
// the context is stopped.
void serve(net::io_context& io, Server& server) {
  while (!io.stopped()) {
    try {
      if (std::optional<Clock::time_point> due = server.nextHousekeeping()) {
        io.run_one_until(*due);
      } else {
        io.run_one();
      }
      server.housekeeping(Clock::now());
    } catch (...) {
      // A handler that throws (out of memory) must not end the server.
    }
  }
}

}  // namespace

// Everything one server needs while it runs.
struct ControlServer::Running {
  Running() : io(1), work(io.get_executor()) {}
  net::io_context io;
  net::executor_work_guard<net::io_context::executor_type> work;  // run() never runs out of work
  std::shared_ptr<ServerShared> shared;
  std::unique_ptr<Server> server;
  std::thread thread;
  // The owner check's reads of the TCP table, one at a time. First to go:
  // a read posts its verdicts to the context through the server's gate.
  OnDemandPool ownerReads{1, std::chrono::seconds(2)};
};

ControlServer::ControlServer(std::unique_ptr<Running> running, int port) : running_(std::move(running)), port_(port) {}

ControlServer::~ControlServer() { stop(); }

namespace {
constexpr std::chrono::milliseconds kCloseWait{1000};
}  // namespace

void ControlServer::stop() {
  if (!running_) return;
  std::unique_ptr<Running> running = std::move(running_);
  // The I/O thread resets the connections before it stops; it waits on no
  // other program, so it gets there at once.
  BoundedCall<> closed;
  net::post(running->io, [server = running->server.get(), closed] {
    server->close();
    closed.finish();
  });
  closed.waitFor(kCloseWait);
  // No owner read starts from here on: the I/O thread may still hand the
  // gate a batch that waited behind the last read, and a read started after
  // the wait below would post into a context already gone. Such a batch is
  // refused at once.
  const auto deadline = std::chrono::steady_clock::now() + running->shared->limits.stopWait;
  bool readsDone = running->ownerReads.stop(running->shared->limits.stopWait);
  bool workersDone = running->shared->waitForWorkers(std::chrono::duration_cast<std::chrono::milliseconds>(
      std::max(deadline - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration::zero())));
  running->io.stop();
  if (running->thread.joinable()) running->thread.join();
  running->shared->api.logRefusals();
  // A request or a read still on a worker holds its connection, whose
  // socket belongs to the context: everything is kept rather than freed
  // under it.
  if (!workersDone || !readsDone) (void)running.release();
}

namespace {

// A listener on 127.0.0.1:port (0: one the system picks), or nothing.
std::optional<tcp::acceptor> openListener(net::io_context& io, int port) {
  beast::error_code error;
  tcp::acceptor acceptor(io);
  tcp::endpoint endpoint(net::ip::make_address_v4("127.0.0.1"), static_cast<std::uint16_t>(port));
  acceptor.open(endpoint.protocol(), error);
  // Another process must not be able to share the port.
  if (!error && !makeListenerExclusive(static_cast<std::uintptr_t>(acceptor.native_handle()))) {
    error = net::error::access_denied;
  }
  if (!error) acceptor.bind(endpoint, error);
  if (!error) acceptor.listen(net::socket_base::max_listen_connections, error);
  if (error) return std::nullopt;
  return acceptor;
}

}  // namespace

std::unique_ptr<ControlServer> ControlServer::start(ControlApi& api, const ControlServerLimits& limits,
                                                    int preferredPort) {
  auto running = std::make_unique<Running>();
  net::io_context& io = running->io;
  std::optional<tcp::acceptor> listener;
  if (preferredPort > 0 && preferredPort <= 65535) listener = openListener(io, preferredPort);
  if (!listener) listener = openListener(io, 0);
  if (!listener) return nullptr;
  tcp::acceptor acceptor = std::move(*listener);

  auto shared = std::make_shared<ServerShared>(api);
  shared->limits = limits;
  shared->address = acceptor.local_endpoint().address().to_v4().to_uint();
  shared->port = acceptor.local_endpoint().port();
  running->shared = shared;
  // A read under way counts as a request on a worker: stop() waits for it
  // before the context it answers to goes.
  OnDemandPool& pool = running->ownerReads;
  auto ownerReads = [&pool, shared](OwnerGate::Task task) {
    shared->workerStarted();
    if (pool.post([shared, task = std::move(task)] {
          task();
          shared->workerDone();
        })) {
      return true;
    }
    shared->workerDone();
    return false;
  };
  running->server = std::make_unique<Server>(io, std::move(acceptor), shared, ownerReads);
  Server* server = running->server.get();
  shared->resumeAccept = [server, &io] { net::post(io, [server] { server->accept(); }); };
  server->accept();
  running->thread = std::thread([&io, server] { serve(io, *server); });
  int port = shared->port;
  return std::unique_ptr<ControlServer>(new ControlServer(std::move(running), port));
}

}  // namespace vistrel
