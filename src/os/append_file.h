// A file the program only adds to, as System::openForAppend opens it: its
// log.
#pragma once

#include <cstdint>
#include <string>

namespace vistrel {

// A file the program only adds to (its log), open for appending: each
// append is one write at the file's end, with no flush to disk until
// flush(). Closed when dropped. One thread at a time.
class AppendFile {
 public:
  virtual ~AppendFile() = default;
  virtual bool append(const std::string& bytes) = 0;
  // The file's size: what it held when opened and every append since.
  virtual std::uint64_t size() = 0;
  // Pushes what was appended to the disk.
  virtual void flush() = 0;
  // Moves the file aside to `older` (replacing what is there) and goes on in
  // a new, empty file at the same path; false when either step failed.
  virtual bool moveAsideTo(const std::string& older) = 0;
};

}  // namespace vistrel
