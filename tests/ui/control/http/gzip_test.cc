/*
 * Checks the unpacker against streams made by the system's own gzip program, so a mistake shared
 * by packing and unpacking cannot hide. It then damages a good stream in chosen places to see it
 * refused, and tries Accept-Encoding values on the function that decides whether a client takes
 * gzip. A gzip command must be on the path.
 */
#include "src/ui/control/http/gzip.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace vistrel {
namespace {

// What the system's gzip makes of the text, at the given level.
std::string gzipped(const std::string& text, const char* level) {
  // mkstemp writes the real name over the Xs, so this has to be a writable array; the command and
  // the removal below use the changed name.
  char path[] = "/tmp/vistrel-gzip-XXXXXX";
  int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  FILE* file = fdopen(fd, "wb");
  std::fwrite(text.data(), 1, text.size(), file);
  // Closing flushes the text to disk, which must happen before gzip reads the file; it closes fd
  // too.
  std::fclose(file);
  // With -n the header holds no file name or time, and -c sends the result to the pipe.
  std::string command = std::string("gzip -n ") + level + " -c " + path;
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  std::remove(path);
  return out;
}

std::string sampleText() {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "<p>Line " + std::to_string(i * 7919 % 1000) + " of the page.</p>\n";
  return text;
}

// Stored (-1 on tiny input), fixed and dynamic Huffman blocks, long
// distances and many blocks: each unpacks to exactly what went in.
TEST(Gzip, UnpacksWhatGzipPacks) {
  std::string binary;
  // The product wraps as unsigned and its top byte is kept, which scatters the values: i = 1 gives
  // 0x9E.
  for (int i = 0; i < 70000; ++i) binary += static_cast<char>((i * 2654435761u) >> 24);
  for (const std::string& text : std::vector<std::string>{"", "a", "hello hello hello", sampleText(), binary}) {
    for (const char* level : {"-1", "-9"}) {
      std::optional<std::string> out = gunzip(gzipped(text, level));
      ASSERT_TRUE(out) << text.size() << " " << level;
      EXPECT_EQ(*out, text);
    }
  }
}

TEST(Gzip, RefusesAnythingButOneIntactMember) {
  std::string good = gzipped(sampleText(), "-9");
  ASSERT_TRUE(gunzip(good));
  auto changed = [&](std::size_t at) {
    std::string bad = good;
    bad[at] = static_cast<char>(bad[at] ^ 0x40);
    return bad;
  };
  EXPECT_FALSE(gunzip(""));
  EXPECT_FALSE(gunzip(good.substr(0, good.size() - 1))) << "cut short";
  EXPECT_FALSE(gunzip(good + "x")) << "bytes after it";
  EXPECT_FALSE(gunzip(changed(0))) << "not gzip";
  EXPECT_FALSE(gunzip(changed(good.size() / 2))) << "damaged data";
  // The last eight bytes are the CRC-32 and then the length, four each, so size - 6 falls in the
  // first and size - 2 in the second.
  EXPECT_FALSE(gunzip(changed(good.size() - 6))) << "CRC-32";
  EXPECT_FALSE(gunzip(changed(good.size() - 2))) << "length";
  EXPECT_FALSE(gunzip(good, 100)) << "over the limit";
  for (std::size_t at = 10; at < good.size(); at += 37) (void)gunzip(changed(at));  // never reads out of bounds
}

TEST(Gzip, AcceptEncoding) {
  struct Case {
    const char* field;
    bool gzip;
  };
  // A weight of zero refuses however many decimals it has, while 0.001 still accepts. Names match
  // whole and in any case.
  for (const Case& c : std::vector<Case>{
           {"gzip", true},
           {"gzip, deflate, br", true},
           {"deflate, GZIP;q=0.5", true},
           {"x-gzip", true},
           {"*", true},
           {"", false},
           {"identity", false},
           {"deflate, br", false},
           {"gzip;q=0", false},
           {"gzip; q=0.000", false},
           {"gzip;q=0.001", true},
           {"gzipped", false},
       }) {
    EXPECT_EQ(acceptsGzip(c.field), c.gzip) << c.field;
  }
}

}  // namespace
}  // namespace vistrel
