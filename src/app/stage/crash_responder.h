// What a crash leaves on screen is put back by a thread the program starts
// with, not by the thread that failed: that may be any thread (the view
// thread itself, or one whose stack overflowed, with no room left to
// allocate or start a thread: SetUnhandledExceptionFilter runs the filter on
// the failing thread). The failing thread only records the exception code,
// sets an event and waits, bounded, for the responder to finish.
//
// The responder puts the natively staged windows back first (each move
// asynchronous, so no window that stopped answering holds the rest), then
// asks the view thread for the unmagnified screen and neutral colours,
// with a budget of its own (the view thread may be the one that failed),
// and writes the log last.
//
// Not everything ends through here: a fail-fast exit (__fastfail,
// RaiseFailFastException), heap corruption Windows detects and an
// ExitProcess or TerminateProcess from elsewhere end the process without
// any filter; the next start's journal puts those windows back.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "src/os/clock.h"

namespace vistrel {

class CrashResponder {
 public:
  static constexpr std::chrono::milliseconds kNeutralScreenBudget{500};

  struct Steps {
    std::function<void()> putBackWindows;
    // Asks for the unmagnified screen; true once the view has it, within the budget.
    std::function<bool(std::chrono::milliseconds)> neutralScreen;
    std::function<void(const std::string&)> log;
  };
  CrashResponder(Clock& clock, Steps steps) : clock_(clock), steps_(std::move(steps)) {}
  ~CrashResponder() { stop(); }
  CrashResponder(const CrashResponder&) = delete;
  CrashResponder& operator=(const CrashResponder&) = delete;

  // Creates the events and starts the responder; once.
  void start();
  // On the failing thread: allocates nothing and takes no lock of the
  // program's. True iff the responder finished within limit. Only the first
  // crash is answered.
  bool respond(std::uint32_t exceptionCode, std::chrono::milliseconds limit);
  // The run ends with no crash: the responder ends and is joined (it waits
  // on nothing but its events).
  void stop();

 private:
  void run();

  Clock& clock_;
  Steps steps_;
  waitHandle crashed_{};
  waitHandle stopped_{};
  waitHandle done_{};
  std::atomic<std::uint32_t> code_{0};
  std::atomic<bool> responding_{false};
  std::thread thread_;
};

}  // namespace vistrel
