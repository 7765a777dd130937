#include "src/core/settings_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vistrel {
namespace {

TEST(JoinPath, KeepsWindowsRootsWhole) {
  struct Case {
    std::string home;
    std::string expected;
  };
  const std::vector<std::string> rest = {".config", "vistrel", "config.json"};
  for (const Case& c : std::vector<Case>{
           {"C:\\Users\\me", "C:\\Users\\me\\.config\\vistrel\\config.json"},
           {"C:\\Users\\me\\\\.\\", "C:\\Users\\me\\.config\\vistrel\\config.json"},
           {"\\\\srv\\shr\\me", "\\\\srv\\shr\\me\\.config\\vistrel\\config.json"},
           {"\\\\srv\\shr", "\\\\srv\\shr\\.config\\vistrel\\config.json"},
           {"\\\\srv\\shr\\me\\..\\..\\x", "\\\\srv\\shr\\x\\.config\\vistrel\\config.json"},
           {"//srv/shr/me", "\\\\srv\\shr\\me\\.config\\vistrel\\config.json"},
           {"\\\\?\\C:\\Users\\me", "\\\\?\\C:\\Users\\me\\.config\\vistrel\\config.json"},
           {"\\\\?\\UNC\\srv\\shr\\me", "\\\\?\\UNC\\srv\\shr\\me\\.config\\vistrel\\config.json"},
           {"\\Users\\me", "\\Users\\me\\.config\\vistrel\\config.json"},
       }) {
    std::vector<std::string> parts = {c.home};
    parts.insert(parts.end(), rest.begin(), rest.end());
    EXPECT_EQ(joinPath(parts, '\\'), c.expected) << c.home;
  }
  EXPECT_EQ(joinPath({"/home/me//./", ".config"}, '/'), "/home/me/.config");
}

}  // namespace
}  // namespace vistrel
