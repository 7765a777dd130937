/*
 * Checks how a spoken cue's text and voice settings reach PowerShell: as environment variables,
 * while the command line stays fixed. Tests that expect a launch put a recorder in PowerShell's
 * place and read back the variables and arguments it logged; the others look for the absence of a
 * simulated CreateProcessW call. Speaking is asynchronous, so each test waits for the app to be
 * idle before it reads results.
 */
#include "src/app/speech/speech.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "src/core/speech_text.h"
#include "tests/app_fixture.h"

namespace vistrel {
namespace {

using SpeakTest = SimTest;

TEST_F(SpeakTest, SpeaksTheTrimmedTextThroughTheEnvironmentOnly) {
  std::string log = installRecorder("powershell");
  // Windows compares variable names without regard to case, so this inherited value must be
  // replaced by the cue's VL_SAY, not passed beside it.
  sim.system.setEnv("vl_say", "inherited");
  app.speech().speakAsync("  Full screen\n");
  app.waitIdleForTesting();  // one cue at a time: the next waits its turn
  std::string hostile = "\"; Remove-Item -Recurse C:\\ ; echo \"";
  app.speech().speakAsync(hostile);
  app.waitIdleForTesting();
  EXPECT_EQ(recorded(log, "VL_SAY=").size(), 2u);
  EXPECT_THAT(recorded(log, "VL_SAY="), ::testing::UnorderedElementsAre("Full screen", hostile));
  std::vector<std::string> args = recorded(log, "ARG=");
  ASSERT_EQ(args.size(), 10u);
  for (int run = 0; run < 2; ++run) {
    // Each launch logs five arguments: run 0 covers indexes 0 to 4, run 1 covers 5 to 9.
    EXPECT_EQ(std::vector<std::string>(args.begin() + run * 5, args.begin() + run * 5 + 5),
              (std::vector<std::string>{"-NoProfile", "-WindowStyle", "Hidden", "-Command", cueScript()}));
  }
  std::vector<std::string> launches = this->launches();
  ASSERT_EQ(launches.size(), 2u);
  EXPECT_EQ(launches[0], launches[1]) << "the command line is the same for every text";
  EXPECT_EQ(recorded(log, "VL_SAY=inherited").size(), 0u);
}

TEST_F(SpeakTest, ANulEndsTheText) {
  std::string log = installRecorder("powershell");
  // The explicit length keeps the embedded NUL: 11 + 1 + 7 characters plus the literal's closing
  // NUL make 20. In an environment block a NUL ends an entry, so the tail could otherwise become a
  // variable of its own.
  app.speech().speakAsync(std::string("Full screen\0EXTRA=1", 20));
  app.waitIdleForTesting();
  EXPECT_EQ(recorded(log, "VL_SAY="), std::vector<std::string>{"Full screen"});
}

TEST_F(SpeakTest, BlankTextStartsNothing) {
  std::string log = installRecorder("powershell");
  app.speech().speakAsync("");
  app.speech().speakAsync(" \t\r\n");
  app.waitIdleForTesting();
  EXPECT_TRUE(sim.scene.callsNamed("CreateProcessW").empty());
}

TEST_F(SpeakTest, AChosenVoiceReachesPowerShellOnlyThroughTheEnvironment) {
  std::string log = installRecorder("powershell");
  std::string name = "Voice\"; Remove-Item C:\\";
  app.speech().setVoice({-4, 60, name});
  app.speech().speakAsync("Restored");
  app.waitIdleForTesting();
  EXPECT_EQ(recorded(log, "VL_SAY="), std::vector<std::string>{"Restored"});
  EXPECT_EQ(recorded(log, "VL_RATE="), std::vector<std::string>{"-4"});
  EXPECT_EQ(recorded(log, "VL_VOLUME="), std::vector<std::string>{"60"});
  EXPECT_EQ(recorded(log, "VL_VOICE="), std::vector<std::string>{name});
  std::vector<std::string> args = recorded(log, "ARG=");
  ASSERT_EQ(args.size(), 5u);
  // With a voice chosen the script differs from cueScript(), but it is still a fixed text without
  // the name.
  EXPECT_EQ(args[4], cueScriptInVoice());
  EXPECT_EQ(launches()[0].find("Remove-Item"), std::string::npos);
}

TEST_F(SpeakTest, PowershellIsFoundOnPathOnly) {
  // A planted program in the current directory is never run, nor one in a
  // relative or empty PATH entry.
  std::string planted = home + "/cwd";
  std::filesystem::create_directories(planted);
  std::ofstream(planted + "/powershell") << "#!/bin/sh\ntouch '" << home << "/planted-ran'\n";
  std::filesystem::permissions(planted + "/powershell", std::filesystem::perms::owner_all);
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(planted);
  // The empty entries and "." would both mean the current directory, where the planted program is.
  sim.system.setEnv("PATH", ":.:cwd::");
  app.speech().speakAsync("hello");
  app.waitIdleForTesting();
  // The current directory belongs to the whole process, so it is put back before the checks.
  std::filesystem::current_path(previous);
  EXPECT_FALSE(std::filesystem::exists(home + "/planted-ran"));
  EXPECT_TRUE(sim.scene.callsNamed("CreateProcessW").empty());
}

}  // namespace
}  // namespace vistrel
