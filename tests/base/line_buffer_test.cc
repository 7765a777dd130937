/*
 * Feeds a LineBuffer chunks of text and checks the lines it gives back, how many it cut and how
 * many bytes it still holds. A table covers line ends and cuts with a limit of 8 bytes, and a
 * second test adds 8 MiB without a line end to see that the amount held stays bounded.
 */
#include "src/base/line_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vistrel {
namespace {

struct Case {
  const char* name;
  std::vector<std::string> chunks;
  std::vector<std::string> lines;  // taken after each chunk, in order
  // Counts cut lines, not chunks: one endless line spread over three chunks counts once.
  std::size_t cut;
};

TEST(LineBuffer, HandsOutLinesAndCutsTheLongOnes) {
  const std::size_t limit = 8;
  const Case cases[] = {
      {"whole lines, LF and CR LF", {"one\ntwo\r\n"}, {"one", "two"}, 0},
      {"a line across chunks", {"re", "ady", "\n"}, {"ready"}, 0},
      {"a line of exactly the limit", {"12345678\n"}, {"12345678"}, 0},
      {"a longer line, its end in the chunk", {"1234567890\nnext\n"}, {"12345678", "next"}, 1},
      {"a longer line, its end chunks later", {"12345", "67890", "abc", "def\nnext\n"}, {"12345678", "next"}, 1},
      {"no line end at all", {"aaaaaaaaaaaa", "aaaaaaaaaaaa", "aaaaaaaaaaaaaaa"}, {"aaaaaaaa"}, 1},
      {"bytes that are not UTF-8, as they came", {"\xFF\xFE\x80\n"}, {"\xFF\xFE\x80"}, 0},
      {"two long lines", {"xxxxxxxxxxxx\nyyyyyyyyyyyy\n"}, {"xxxxxxxx", "yyyyyyyy"}, 2},
  };
  for (const Case& c : cases) {
    LineBuffer buffer(limit);
    std::vector<std::string> got;
    for (const std::string& chunk : c.chunks) {
      buffer.add(chunk);
      while (std::optional<std::string> line = buffer.take()) got.push_back(*line);
      EXPECT_LE(buffer.bufferedBytes(), limit) << c.name;
    }
    EXPECT_EQ(got, c.lines) << c.name;
    EXPECT_EQ(buffer.cutLines(), c.cut) << c.name;
  }
}

// Megabytes with no line end, a chunk at a time: what is held stays within
// the limit and one chunk.
TEST(LineBuffer, AFloodHoldsNoMoreThanTheLimit) {
  LineBuffer buffer(4096);
  const std::string chunk(4096, 'a');
  std::size_t lines = 0;
  for (int i = 0; i < 2048; ++i) {
    buffer.add(chunk);
    // The cut line comes out before its end has arrived, and later passes get nothing, so lines
    // stays at 1.
    if (std::optional<std::string> line = buffer.take()) {
      EXPECT_EQ(line->size(), 4096u);
      ++lines;
    }
    ASSERT_LE(buffer.bufferedBytes(), 4096u + chunk.size());
  }
  EXPECT_EQ(lines, 1u) << "one line, cut, the rest of it dropped";
  // The word tail still belongs to the cut line and is dropped with it; the line end after it lets
  // ready start afresh.
  buffer.add("tail\nready\n");
  EXPECT_EQ(buffer.take(), "ready");
  EXPECT_EQ(buffer.cutLines(), 1u);
}

}  // namespace
}  // namespace vistrel
