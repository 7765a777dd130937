// A child process the program talks to through pipes (System's
// startPipedProcess).
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace vistrel {

// A child process the program talks to through pipes: it writes the child's
// standard input and reads its standard output and error. Dropping it
// closes the program's ends and never waits for the child, which ends when
// it finds its input closed. One thread at a time, but for terminate().
class ChildProcess {
 public:
  virtual ~ChildProcess() = default;
  // Writes to the child's standard input, waiting at most `limit` for a
  // child that does not read; false when not all was written by then, or
  // once the child has gone.
  virtual bool write(const std::string& bytes, std::chrono::milliseconds limit) = 0;
  // Ends the child at once (a write under way then fails); any thread.
  virtual void terminate() = 0;
  // The next line of the child's standard output, without its line end,
  // waiting at most `timeout` even while the child keeps writing; nothing
  // on a timeout, or once the child closed its output (then *closed is
  // set). A line longer than kLineLimit comes cut to that (linesCut()
  // counts them), so a child that writes without end holds no more memory.
  virtual std::optional<std::string> readLine(std::chrono::milliseconds timeout, bool* closed) = 0;
  // The lines readLine has cut so far.
  virtual std::size_t linesCut() = 0;
  // What the child has written to its standard error so far, at most
  // kErrorLimit bytes of it, never waiting.
  virtual std::string errorOutput() = 0;

  // The speaker's longest line is a voice's name in base64 and its culture,
  // under 200 bytes; its errors that matter are PowerShell's first few
  // lines, under 1 KB.
  static constexpr std::size_t kLineLimit = 4096;
  static constexpr std::size_t kErrorLimit = 16 * 1024;
};

}  // namespace vistrel
