// vistrel.log: appended to, moved aside once full, leftovers cleared.
#include "src/app/settings/diagnostic_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/app_fixture.h"

namespace vistrel {
namespace {

using DiagnosticLogTest = SimTest;

// The log only ever appends: earlier runs' lines stay, no line rewrites the
// file, a full log moves aside to vistrel.log.1 (one older file), and the
// temporaries an older program's saves left are removed.
TEST_F(DiagnosticLogTest, TheLogAppendsRotatesOnceFullAndClearsLeftovers) {
  std::string dir = home + "/.config/vistrel";
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/vistrel.log") << "an earlier run\n";
  std::ofstream(dir + "/vistrel.log.tmp-77-0") << "half a save";
  int saves = 0;
  system.setSaveHook([&saves](const std::string& path) {
    if (path.find("vistrel.log") != std::string::npos) ++saves;
  });
  auto read = [&](const std::string& name) {
    std::string text;
    EXPECT_TRUE(sim.system.readFile(dir + "/" + name, &text)) << name;
    return text;
  };
  app.log().write("first");
  app.log().write("second");
  EXPECT_EQ(saves, 0) << "a line is appended, never saved as a new file";
  EXPECT_FALSE(std::filesystem::exists(dir + "/vistrel.log.tmp-77-0"));
  std::string log = read("vistrel.log");
  EXPECT_EQ(log.rfind("an earlier run\n", 0), 0u) << log;
  EXPECT_NE(log.find("Z first\n"), std::string::npos) << log;
  EXPECT_LT(log.find("Z first\n"), log.find("Z second\n")) << log;

  // Filled to the limit: the line that would pass it starts a new file, the
  // old one kept as the one older file.
  std::string filler(1000, 'x');
  while (std::filesystem::file_size(dir + "/vistrel.log") + 2 * 1022 <= DiagnosticLog::kMaxBytes) {
    app.log().write(filler);
  }
  app.log().write(filler);
  EXPECT_FALSE(std::filesystem::exists(dir + "/vistrel.log.1")) << "not full yet";
  const std::string over(1100, 'y');
  app.log().write(over);
  EXPECT_LE(read("vistrel.log.1").size(), DiagnosticLog::kMaxBytes);
  EXPECT_EQ(read("vistrel.log.1").rfind("an earlier run\n", 0), 0u);
  EXPECT_EQ(read("vistrel.log").size(), 21u + over.size() + 1) << "one line, a stamp first";
  app.log().flush();
}

}  // namespace
}  // namespace vistrel
