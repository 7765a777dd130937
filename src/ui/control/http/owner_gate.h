// New connections waiting to be told whether their client runs as this
// program's user. Telling reads the system's whole TCP table, which takes
// milliseconds once the machine holds thousands of connections: it is done
// off the I/O thread, once for every batch of connections accepted since the
// last read began, never once for each. A waiting connection holds no
// thread, only its place in the next batch.
//
// One thread (the server's I/O thread) calls check(); the verdicts are
// delivered back on it.
#pragma once

#include <functional>
#include <vector>

#include "src/os/loopback_connection.h"

namespace vistrel {

class OwnerGate {
 public:
  using Task = std::function<void()>;
  // Whether each connection's client may be served. Runs off the I/O thread.
  using Ask = std::function<std::vector<bool>(const std::vector<LoopbackConnection>&)>;
  // Runs a task off the I/O thread; false when it could not be started.
  using RunElsewhere = std::function<bool(Task)>;
  // Runs a task on the I/O thread, later.
  using RunHere = std::function<void(Task)>;
  using Verdict = std::function<void(bool mayServe)>;

  OwnerGate(Ask ask, RunElsewhere elsewhere, RunHere here)
      : ask_(std::move(ask)), elsewhere_(std::move(elsewhere)), here_(std::move(here)) {}
  OwnerGate(const OwnerGate&) = delete;
  OwnerGate& operator=(const OwnerGate&) = delete;

  // The connection joins the next batch; `verdict` is called once, on the
  // I/O thread, when its batch has been read (refused when no read could be
  // started). What the tasks capture (this gate) must outlive them.
  void check(const LoopbackConnection& connection, Verdict verdict);

 private:
  void askForWaiting();
  void answered(const std::vector<Verdict>& verdicts, const std::vector<bool>& answers);

  Ask ask_;
  RunElsewhere elsewhere_;
  RunHere here_;
  bool asking_ = false;  // a read is under way
  std::vector<LoopbackConnection> waiting_;
  std::vector<Verdict> verdicts_;
};

}  // namespace vistrel
