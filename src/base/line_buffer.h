// Text read in chunks from another program, handed out a line at a time.
// Pure.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vistrel {

// Holds what was read and not yet taken, never much more than `limit`
// bytes whatever the other program writes, as long as a line is taken
// after each chunk is added: a line longer than the limit (or text with no
// line end at all) is handed out cut to its first `limit` bytes, the rest
// of it dropped as it arrives, and counted.
class LineBuffer {
 public:
  explicit LineBuffer(std::size_t limit) : limit_(limit) {}

  void add(std::string_view chunk) {
    if (dropping_) {
      std::size_t end = chunk.find('\n');
      if (end == std::string_view::npos) return;
      chunk.remove_prefix(end + 1);
      dropping_ = false;
    }
    buffered_.append(chunk);
  }

  // The first whole line, without its line end (LF or CR LF), or the first
  // `limit` bytes of a longer one; nothing while the line under way fits.
  std::optional<std::string> take() {
    std::size_t end = buffered_.find('\n');
    if (end == std::string::npos && buffered_.size() <= limit_) return std::nullopt;
    if (end != std::string::npos && end <= limit_) {
      std::string line = buffered_.substr(0, end);
      buffered_.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    std::string line = buffered_.substr(0, limit_);
    if (end == std::string::npos) {
      buffered_.clear();
      dropping_ = true;  // its end has not come yet
    } else {
      buffered_.erase(0, end + 1);
    }
    ++cut_;
    return line;
  }

  std::size_t cutLines() const { return cut_; }
  std::size_t bufferedBytes() const { return buffered_.size(); }

 private:
  std::size_t limit_;
  std::string buffered_;
  bool dropping_ = false;  // the rest of a cut line is still arriving
  std::size_t cut_ = 0;
};

}  // namespace vistrel
