/*
 * Checks the quoting of single Windows arguments against exact results, then the joining of a
 * program and its arguments into one command line.
 */
#include "src/base/command_line_quote.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

TEST(QuoteWindowsArgument, FollowsTheRuntimeConvention) {
  struct Case {
    std::string in, out;
  };
  for (const Case& c : std::vector<Case>{
           {"-NoProfile", "-NoProfile"},
           {"", "\"\""},
           {"two words", "\"two words\""},
           {"tab\there", "\"tab\there\""},
           {"say \"hi\"", "\"say \\\"hi\\\"\""},
           {"a\"b", "a\\\"b"},
           {"C:\\dir\\", "C:\\dir\\"},
           {"C:\\my dir\\", "\"C:\\my dir\\\\\""},
           {"x\\\"y", "x\\\\\\\"y"},
       }) {
    EXPECT_EQ(quoteWindowsArgument(c.in), c.out) << c.in;
  }
}

TEST(JoinWindowsCommandLine, QuotesEachArgument) {
  EXPECT_EQ(joinWindowsCommandLine("C:\\Windows\\rundll32.exe", {"url.dll,FileProtocolHandler", "http://127.0.0.1:80"}),
            "C:\\Windows\\rundll32.exe url.dll,FileProtocolHandler http://127.0.0.1:80");
}

}  // namespace
}  // namespace vistrel
