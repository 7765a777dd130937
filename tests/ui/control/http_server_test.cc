#include "src/ui/control/http_server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <future>
#include <thread>

#include "src/core/filters.h"
#include "src/ui/control/api.h"
#include "src/ui/control/http/gzip.h"
#include "tests/app/stage_fixture.h"
#include "tests/ui/http_client.h"

namespace vistrel {
namespace {

using testing::Connection;
using testing::request;

class HttpServerTest : public StageTest {
 protected:
  void SetUp() override {
    ControlServerLimits limits;
    limits.requestDeadline = std::chrono::milliseconds(500);
    limits.maxConnections = 8;
    server = ControlServer::start(api, limits);
    ASSERT_TRUE(server);
    port = server->port();
  }
  void TearDown() override { server.reset(); }
  std::string origin() { return "http://127.0.0.1:" + std::to_string(port); }
  std::string statusReplyBody() { return api.statusBody(); }
  ControlApi api{app};
  std::unique_ptr<ControlServer> server;
  int port = 0;
};

// A server over an App on an empty desktop.
class BareServerTest : public SimTest {
 protected:
  ControlApi api{app};
};

TEST_F(HttpServerTest, RoutesByPathForAnyMethod) {
  testing::Reply status = request(port, "GET", "/api/status");
  EXPECT_EQ(status.status, 200);
  EXPECT_EQ(status.contentType, "application/json");
  EXPECT_EQ(status.body, statusReplyBody());
  EXPECT_EQ(request(port, "DELETE", "/api/status?x=1").body, statusReplyBody());

  for (const char* page : {"/", "/index.html", "/api", "/api/status/"}) {
    testing::Reply reply = request(port, "GET", page);
    EXPECT_EQ(reply.status, 200) << page;
    EXPECT_EQ(reply.contentType, "text/html; charset=utf-8") << page;
    EXPECT_EQ(reply.body, *gunzip(embeddedUiGzip())) << page;
    EXPECT_TRUE(reply.nosniff);
  }
}

// The page and the guide go out as they are kept, gzip-compressed, to a
// client that takes gzip, and unpacked to one that does not.
TEST_F(HttpServerTest, PagesGoOutCompressedToWhoeverTakesIt) {
  for (const char* target : {"/", "/guide"}) {
    std::string packed(std::string(target) == "/" ? embeddedUiGzip() : embeddedGuideGzip());
    testing::Reply compressed = request(port, "GET", target, "", "Accept-Encoding: gzip, deflate, br\r\n");
    EXPECT_EQ(compressed.status, 200) << target;
    EXPECT_EQ(compressed.contentEncoding, "gzip") << target;
    EXPECT_EQ(compressed.vary, "Accept-Encoding") << target;
    EXPECT_EQ(compressed.body, packed) << target;
    for (const char* refusing : {"", "Accept-Encoding: identity\r\n", "Accept-Encoding: gzip;q=0\r\n"}) {
      testing::Reply plain = request(port, "GET", target, "", refusing);
      EXPECT_EQ(plain.contentEncoding, "") << target << refusing;
      EXPECT_EQ(plain.vary, "Accept-Encoding") << target << refusing;
      EXPECT_EQ(plain.body, *gunzip(packed)) << target << refusing;
    }
    EXPECT_LT(packed.size() * 2, gunzip(packed)->size()) << target << ": worth packing";
  }
}

// Only the user who runs the program is served: another account of the
// computer, or a client whose user cannot be told, gets 403 and nothing
// else, and nothing it asks for runs.
TEST_F(HttpServerTest, OnlyThisProgramsUserIsServed) {
  for (auto user : {FaultySystem::ClientUser::kOther, FaultySystem::ClientUser::kUnknown}) {
    system.setClientUser(user);
    testing::Reply refused = request(port, "POST", "/api/action", R"({"action":"toggleFull","value":""})");
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.body, "Forbidden\n");
    EXPECT_EQ(request(port, "GET", "/api/view").status, 403);
  }
  app.waitIdleForTesting();
  EXPECT_FALSE(magActive()) << "nothing ran";
  system.setClientUser(FaultySystem::ClientUser::kReal);
  EXPECT_EQ(request(port, "GET", "/api/status").status, 200) << "this user, as the kernel's tables tell";
  std::string log;
  ASSERT_TRUE(sim.system.readFile(app.log().path(), &log));
  EXPECT_NE(log.find("another user of this computer was refused"), std::string::npos) << log;
  EXPECT_NE(log.find("whose user could not be told was refused"), std::string::npos) << log;
  server->stop();
  ASSERT_TRUE(sim.system.readFile(app.log().path(), &log));
  EXPECT_NE(log.find("control page: connections refused: 2 from another user, 2 whose user could not be told"),
            std::string::npos)
      << log;
}

// The first line a Python script prints, run as "nobody".
std::string firstLineAsNobody(const std::string& script) {
  std::string command =
      "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups /usr/bin/python3 -c '" + script + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return "";
  char line[256] = {};
  std::string out = std::fgets(line, sizeof line, pipe) ? line : "";
  ::pclose(pipe);
  return out;
}

// The same with a real second account: a client run as "nobody".
TEST_F(HttpServerTest, AClientOfAnotherAccountIsRefused) {
  if (::geteuid() != 0 || !std::filesystem::exists("/usr/bin/setpriv")) GTEST_SKIP() << "needs root and setpriv";
  EXPECT_EQ(firstLineAsNobody("import urllib.request, urllib.error\n"
                              "try: print(urllib.request.urlopen(\"http://127.0.0.1:" +
                              std::to_string(port) +
                              "/api/view\", timeout=10).status)\n"
                              "except urllib.error.HTTPError as e: print(e.code)"),
            "403\n");
}

// Another account that binds 127.0.0.2 to the port a client of this user
// holds on 127.0.0.1 is still another account: the owner is looked up by
// the whole connection, not by the client's port alone.
TEST_F(HttpServerTest, AnotherAccountOnTheOwnersPortFromAnotherLoopbackAddressIsRefused) {
  if (::geteuid() != 0 || !std::filesystem::exists("/usr/bin/setpriv")) GTEST_SKIP() << "needs root and setpriv";
  Connection owner(port);
  ASSERT_EQ(owner.request("GET", "/api/status").status, 200);
  std::string script =
      "import socket\n"
      "s = socket.socket()\n"
      "s.bind((\"127.0.0.2\", " +
      std::to_string(owner.localPort()) +
      "))\n"
      "s.settimeout(10)\n"
      "s.connect((\"127.0.0.1\", " +
      std::to_string(port) +
      "))\n"
      "s.sendall(b\"GET /api/status HTTP/1.1\\r\\nHost: 127.0.0.1:" +
      std::to_string(port) +
      "\\r\\n\\r\\n\")\n"
      "print(s.recv(12)[9:].decode())\n";
  EXPECT_EQ(firstLineAsNobody(script), "403\n");
  EXPECT_EQ(request(port, "GET", "/api/status").status, 200) << "the owner is still served";
}

TEST_F(HttpServerTest, ActionsAnswerTheSameElevenBytesAfterRunning) {
  testing::Reply reply = request(port, "POST", "/api/action", R"({"action":"toggleFull","value":""})",
                                 "Content-Type: application/json\r\n");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "{\"ok\":true}");
  EXPECT_EQ(reply.contentType, "application/json");
  EXPECT_TRUE(magActive()) << "the action has run when the reply arrives";
  EXPECT_EQ(request(port, "GET", "/api/action").body, "{\"ok\":true}");
  EXPECT_EQ(request(port, "POST", "/api/action", "garbage").body, "{\"ok\":true}");
  EXPECT_TRUE(magActive());
}

TEST_F(HttpServerTest, PersistentConnectionsServeRequestsInTurn) {
  Connection connection(port);
  testing::Reply first = connection.request("POST", "/api/action", R"({"action":"toggleFull"})");
  EXPECT_TRUE(first.keepAlive);
  testing::Reply second = connection.request("POST", "/api/action", R"({"action":"toggleFull"})");
  EXPECT_EQ(second.status, 200);
  EXPECT_FALSE(magActive());
  EXPECT_EQ(connection.request("GET", "/api/status").status, 200);
}

// Requests sent back to back are answered in order, whether they arrive in
// one piece or a byte at a time (heads and bodies split anywhere).
TEST_F(HttpServerTest, PipelinedRequestsAreAnsweredInOrderHoweverTheyArrive) {
  std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  std::string toggle = R"({"action":"toggleFull"})";
  std::string action =
      "POST /api/action HTTP/1.1\r\n" + host + "Content-Length: " + std::to_string(toggle.size()) + "\r\n\r\n" + toggle;
  std::string stream = "GET /api/status HTTP/1.1\r\n" + host + "\r\n" + action + "HEAD /api/status HTTP/1.1\r\n" +
                       host + "\r\n" + action + "GET /api/view HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n";
  for (bool byteByByte : {false, true}) {
    std::string before = statusReplyBody();
    Connection connection(port);
    byteByByte ? connection.sendByteByByte(stream) : connection.sendRaw(stream);
    EXPECT_EQ(connection.read().body, before) << byteByByte;
    EXPECT_EQ(connection.read().body, "{\"ok\":true}") << byteByByte;
    testing::Reply head = connection.readHead();  // the status as the first toggle left it
    EXPECT_EQ(head.status, 200) << byteByByte;
    EXPECT_GT(head.contentLength, 200u) << byteByByte;
    EXPECT_EQ(connection.read().body, "{\"ok\":true}") << byteByByte;
    testing::Reply last = connection.read();
    EXPECT_EQ(last.body, api.viewBody()) << byteByByte;
    EXPECT_FALSE(last.keepAlive);
    EXPECT_TRUE(connection.closedByServer()) << byteByByte;
    EXPECT_FALSE(magActive()) << "two toggles ran, in turn";
  }
}

TEST_F(HttpServerTest, Http10WithoutHostIsServed) {
  Connection connection(port);
  connection.sendRaw("GET /api/status HTTP/1.0\r\n\r\n");
  testing::Reply reply = connection.read();
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, statusReplyBody());
}

TEST_F(HttpServerTest, RefusesForeignHostsAndCrossSiteActions) {
  struct Case {
    const char* why;
    std::string target, host, headers;
    int status;
  };
  std::string local = "127.0.0.1:" + std::to_string(port);
  std::vector<Case> cases = {
      {"rebinding host", "/api/status", "evil.example:" + std::to_string(port), "", 403},
      {"host without port", "/api/status", "127.0.0.1", "", 403},
      {"other port", "/", "127.0.0.1:1", "", 403},
      {"localhost", "/api/status", "LOCALHOST:" + std::to_string(port), "", 200},
      {"foreign origin", "/api/action", local, "Origin: http://evil.example\r\n", 403},
      {"null origin", "/api/action", local, "Origin: null\r\n", 403},
      {"https origin", "/api/action", local, "Origin: https://127.0.0.1:" + std::to_string(port) + "\r\n", 403},
      {"cross-site fetch", "/api/action", local, "Sec-Fetch-Site: cross-site\r\n", 403},
      {"same-site fetch", "/api/action", local, "Sec-Fetch-Site: same-site\r\n", 403},
      {"the page itself", "/api/action", local, "Origin: " + origin() + "\r\nSec-Fetch-Site: same-origin\r\n", 200},
      {"localhost page", "/api/action", local, "Origin: http://localhost:" + std::to_string(port) + "\r\n", 200},
      {"a local tool", "/api/action", local, "", 200},
      {"foreign origin reading status", "/api/status", local, "Origin: http://evil.example\r\n", 200},
  };
  for (const Case& c : cases) {
    Connection connection(port);
    testing::Reply reply = connection.request("POST", c.target, R"({"action":"zoomIn"})", c.headers, c.host);
    EXPECT_EQ(reply.status, c.status) << c.why;
    EXPECT_TRUE(reply.nosniff) << c.why;
    EXPECT_FALSE(reply.allowOrigin) << c.why;
  }
  EXPECT_EQ(zoom(), 2.5) << "only the three allowed actions ran";
}

TEST_F(HttpServerTest, OversizedAndMalformedRequestsAreRefusedAndClosed) {
  {
    Connection connection(port);
    std::string big(70 * 1024, ' ');
    connection.sendRaw("POST /api/action HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                       "\r\nContent-Length: " + std::to_string(big.size()) + "\r\n\r\n");
    EXPECT_EQ(connection.read().status, 413);
    EXPECT_TRUE(connection.closedByServer());
  }
  {
    Connection connection(port);
    connection.sendRaw("NOT HTTP AT ALL\r\n\r\n");
    EXPECT_EQ(connection.read().status, 400);
    EXPECT_TRUE(connection.closedByServer());
  }
  {
    Connection connection(port);
    connection.sendRaw("GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                       "\r\nX-Big: " + std::string(20000, 'a') + "\r\n\r\n");
    EXPECT_EQ(connection.read().status, 431);
  }
  {
    Connection connection(port);
    connection.sendRaw("GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nHost: evil\r\n\r\n");
    EXPECT_EQ(connection.read().status, 400);
  }
  EXPECT_FALSE(magActive());
}

TEST_F(HttpServerTest, ATricklingClientIsCutOffAtTheDeadline) {
  Connection slow(port);
  auto start = std::chrono::steady_clock::now();
  // A byte every 100 ms never completes a request within the 500 ms deadline.
  bool closed = false;
  for (int i = 0; i < 30 && !closed; ++i) {
    try {
      slow.sendRaw("G");
    } catch (const std::exception&) {
      closed = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(closed || slow.closedByServer());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST_F(HttpServerTest, ClientsBeyondTheCapWaitForAFreeConnection) {
  std::vector<std::unique_ptr<Connection>> idle;
  for (int i = 0; i < 8; ++i) idle.push_back(std::make_unique<Connection>(port));
  auto start = std::chrono::steady_clock::now();
  // Served once the idle connections reach their deadline and free a place.
  EXPECT_EQ(request(port, "GET", "/api/status").status, 200);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  for (auto& connection : idle) EXPECT_TRUE(connection->closedByServer());
}

// A local program holding many idle sockets, reconnecting as they close,
// cannot keep a person's requests out: under pressure an idle connection has
// a short time to deliver its request head.
TEST_F(BareServerTest, IdleConnectionsCannotLockOthersOut) {
  ControlServerLimits limits;
  limits.pressureConnections = 8;
  limits.headDeadline = std::chrono::milliseconds(200);
  std::unique_ptr<ControlServer> server = ControlServer::start(api, limits);
  ASSERT_TRUE(server);
  int port = server->port();
  std::vector<std::unique_ptr<Connection>> idle;
  for (int i = 0; i < 200; ++i) idle.push_back(std::make_unique<Connection>(port));
  testing::Reply status = request(port, "GET", "/api/status");
  EXPECT_EQ(status.status, 200) << "served beside 200 idle connections";
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(idle[i]->closedByServer()) << i;
}

// The handle number the next open would get: with the limit set to it, no
// further handle can be opened.
int lowestFreeHandle() {
  int probe = open("/dev/null", O_RDONLY);
  close(probe);
  return probe;
}

double processCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// A restart finds its old port again; a port someone else holds is left to
// them and the system picks another.
TEST_F(BareServerTest, TheLastPortIsTriedFirst) {
  std::unique_ptr<ControlServer> first = ControlServer::start(api);
  ASSERT_TRUE(first);
  int port = first->port();
  first.reset();
  std::unique_ptr<ControlServer> again = ControlServer::start(api, {}, port);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->port(), port);
  std::unique_ptr<ControlServer> elsewhere = ControlServer::start(api, {}, port);
  ASSERT_TRUE(elsewhere);
  EXPECT_NE(elsewhere->port(), port);
  EXPECT_EQ(request(elsewhere->port(), "GET", "/api/status").status, 200);
}

// A page left open when the program quits: its connection is reset, not
// closed, so the port keeps no TIME_WAIT for the next run to trip over.
TEST_F(BareServerTest, StoppingResetsOpenConnections) {
  std::unique_ptr<ControlServer> server = ControlServer::start(api);
  ASSERT_TRUE(server);
  Connection page(server->port());
  EXPECT_EQ(page.request("GET", "/api/status").status, 200);
  server->stop();
  EXPECT_TRUE(page.resetByServer());
}

// Quit while the owner of a connection is being read and others wait for
// the next read: stop returns once that read has answered, and no read runs
// after it (one would answer into a server already gone).
TEST_F(BareServerTest, NoOwnerReadOutlivesStop) {
  std::unique_ptr<ControlServer> server = ControlServer::start(api);
  ASSERT_TRUE(server);
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> reads{0};
  std::atomic<int> reading{0};
  std::atomic<bool> stopped{false};
  std::atomic<bool> readAfterStop{false};
  system.setTableReadHook([&] {
    ++reading;
    if (stopped.load()) readAfterStop.store(true);
    if (reads.fetch_add(1) == 0) {
      entered.set_value();
      released.wait();
    }
    --reading;
  });
  Connection first(server->port());
  entered.get_future().wait();
  std::vector<std::unique_ptr<Connection>> behind;
  for (int i = 0; i < 4; ++i) behind.push_back(std::make_unique<Connection>(server->port()));
  std::future<void> stopping = std::async(std::launch::async, [&] {
    server->stop();
    stopped.store(true);
  });
  release.set_value();
  stopping.get();
  EXPECT_EQ(reading.load(), 0);
  EXPECT_FALSE(readAfterStop.load());
  EXPECT_TRUE(first.resetByServer());
  system.setTableReadHook(nullptr);
}

// With no handle left to accept a connection, the listener waits before it
// tries again instead of failing as fast as the processor allows, and serves
// the waiting clients once handles are back.
TEST_F(BareServerTest, OutOfHandlesTheListenerBacksOffAndRecovers) {
  std::unique_ptr<ControlServer> server = ControlServer::start(api);
  ASSERT_TRUE(server);
  int port = server->port();
  // Serving a client with a connection open takes the loop through its
  // timed wait once while handles are left (the sanitizers' runtime opens
  // files the first time it checks a call there).
  Connection open(port);
  EXPECT_EQ(open.request("GET", "/api/status").status, 200);
  std::vector<int> clients;
  for (int i = 0; i < 10; ++i) clients.push_back(socket(AF_INET, SOCK_STREAM, 0));
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit none = saved;
  none.rlim_cur = static_cast<rlim_t>(lowestFreeHandle());
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);

  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int client : clients) {
    EXPECT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }
  std::string request = "GET /api/status HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
  EXPECT_EQ(send(clients[0], request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
  double before = processCpuSeconds();
  std::this_thread::sleep_for(std::chrono::seconds(1));  // the time whose cost is measured
  double spent = processCpuSeconds() - before;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_LT(spent, 0.3) << "CPU seconds spent in one second of failing accepts";

  timeval patience{30, 0};
  setsockopt(clients[0], SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  char head[16] = {};
  EXPECT_EQ(recv(clients[0], head, 12, MSG_WAITALL), 12);
  EXPECT_EQ(std::string(head), "HTTP/1.1 200");
  for (int client : clients) close(client);
}

// Actions that wait for something outside the server (here a window that
// stopped answering) hold neither status requests nor actions aimed
// elsewhere: with two stage actions stuck on the hung window, a filter
// change and a key change are answered, and the filter is on screen, while
// the window still hangs.
TEST_F(HttpServerTest, ActionsThatBlockHoldNothingElse) {
  startView();
  setConfig("smartHybrid");
  desktop.hangWindow(window);
  auto stageAction = [&] { return request(port, "POST", "/api/action", R"({"action":"toggleFull"})"); };
  std::future<testing::Reply> first = std::async(std::launch::async, stageAction);
  std::future<testing::Reply> second = std::async(std::launch::async, stageAction);
  waitFor([&] { return desktop.blockedWindowMoves() == 1; });  // one moving, one waiting for the window
  EXPECT_EQ(request(port, "GET", "/api/status").status, 200);
  EXPECT_EQ(request(port, "POST", "/api/action", R"({"action":"filter","value":"grayscale"})").status, 200);
  app.view().waitIdleForTesting();
  EXPECT_EQ(sim.magnifier.magnifier().effect, colorMatrixFor("grayscale"));
  testing::Reply keys = request(port, "POST", "/api/hotkeys", R"({"command":"zoomIn","keys":["Ctrl+F9"]})");
  EXPECT_EQ(keys.status, 200);
  EXPECT_NE(keys.body.find(R"({"command":"zoomIn","label":"Zoom in","keys":[{"keys":"Ctrl+F9")"), std::string::npos);
  EXPECT_EQ(desktop.blockedWindowMoves(), 1) << "all of it while the window hangs";
  desktop.releaseHungWindow(window);
  EXPECT_EQ(first.get().status, 200);
  EXPECT_EQ(second.get().status, 200);
}

// With no worker to be had, an action is refused at once and not run on
// the I/O thread, which goes on serving.
TEST_F(BareServerTest, WithNoWorkerAnActionIsRefusedNotRunHere) {
  App refusing(Os{desktop, sim.shell, sim.magnifier, sim.clock, system}, [](std::function<void()>) { return false; });
  ControlApi refusingApi(refusing);
  std::unique_ptr<ControlServer> server = ControlServer::start(refusingApi);
  ASSERT_TRUE(server);
  testing::Reply reply = request(server->port(), "POST", "/api/action", R"({"action":"zoomIn"})");
  EXPECT_EQ(reply.status, 503);
  EXPECT_EQ(reply.body, "Busy\n");
  EXPECT_EQ(refusing.stage().live().extraZoom, 1.0) << "nothing ran";
  EXPECT_EQ(request(server->port(), "GET", "/api/status").status, 200);
}

// Framing, HEAD, Expect, absolute targets and the headers every reply
// carries: raw requests, as a client or another program would send them.
TEST_F(HttpServerTest, SpeaksHttpToTheLetter) {
  std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  struct Case {
    const char* why;
    std::string request;
    int status;
    bool closed;
  };
  std::vector<Case> cases = {
      {"1.1 without Host", "GET /api/status HTTP/1.1\r\n\r\n", 400, true},
      {"gzip body framing", "POST /api/action HTTP/1.1\r\n" + host + "Transfer-Encoding: gzip\r\n\r\n", 400, true},
      {"chunked not last", "POST /api/action HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked, identity\r\n\r\n", 400,
       true},
      {"two Origins",
       "POST /api/action HTTP/1.1\r\n" + host + "Origin: " + origin() +
           "\r\nOrigin: http://evil.example\r\nContent-Length: 0\r\n\r\n",
       403, false},
      {"a fetch-site list",
       "POST /api/action HTTP/1.1\r\n" + host + "Sec-Fetch-Site: same-origin, cross-site\r\nContent-Length: 0\r\n\r\n",
       403, false},
      {"absolute form elsewhere",
       "GET http://evil.example:" + std::to_string(port) + "/api/status HTTP/1.1\r\n" + host + "\r\n", 403, false},
      {"GET *", "GET * HTTP/1.1\r\n" + host + "\r\n", 400, false},
  };
  for (const Case& c : cases) {
    Connection connection(port);
    connection.sendRaw(c.request);
    testing::Reply reply = connection.read();
    EXPECT_EQ(reply.status, c.status) << c.why;
    if (c.closed) {
      EXPECT_TRUE(connection.closedByServer()) << c.why;
    }
  }

  Connection connection(port);
  connection.sendRaw("GET http://127.0.0.1:" + std::to_string(port) + "/api/status HTTP/1.1\r\n" + host + "\r\n");
  EXPECT_EQ(connection.read().body, statusReplyBody()) << "absolute form";
  connection.sendRaw("GET /api/%73tatus HTTP/1.1\r\n" + host + "\r\n");
  testing::Reply status = connection.read();
  EXPECT_EQ(status.body, statusReplyBody()) << "percent-encoded";
  EXPECT_EQ(status.frameOptions, "DENY");
  EXPECT_EQ(status.contentSecurityPolicy, "frame-ancestors 'none'");
  connection.sendRaw("HEAD /api/status HTTP/1.1\r\n" + host + "\r\n");
  testing::Reply head = connection.readHead();
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.contentLength, statusReplyBody().size()) << "the length the body would have";
  connection.sendRaw("OPTIONS * HTTP/1.1\r\n" + host + "\r\n");
  testing::Reply options = connection.readHead();
  EXPECT_EQ(options.status, 204);
  EXPECT_EQ(options.allow, "GET, HEAD, POST, OPTIONS");
  connection.sendRaw("GET / HTTP/1.1\r\n" + host + "\r\n");
  testing::Reply page = connection.read();
  EXPECT_EQ(page.status, 200) << "nothing of the HEAD reply was taken for a body";
  EXPECT_NE(page.contentSecurityPolicy.find("default-src 'none'"), std::string::npos);
  EXPECT_NE(page.contentSecurityPolicy.find("frame-ancestors 'none'"), std::string::npos);
}

TEST_F(HttpServerTest, ExpectContinueIsAnsweredBeforeTheBody) {
  Connection connection(port);
  std::string body = R"({"action":"zoomIn"})";
  connection.sendRaw("POST /api/action HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                     "\r\nExpect: 100-continue\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n");
  EXPECT_EQ(connection.readHead().status, 100);
  connection.sendRaw(body);
  EXPECT_EQ(connection.read().status, 200);
  EXPECT_EQ(zoom(), 1.5);
}

}  // namespace
}  // namespace vistrel
