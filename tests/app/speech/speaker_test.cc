// The resident speaker, with a stand-in PowerShell (a shell script) that
// logs what reaches it.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "src/app/speech/speech.h"
#include "src/core/speech_text.h"
#include "tests/app_fixture.h"

namespace vistrel {
namespace {

std::string base64Decode(const std::string& text) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    if (c == '=') break;
    bits = bits << 6 | static_cast<unsigned>(alphabet.find(c));
    if ((count += 6) >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

class SpeakerTest : public SimTest {
 protected:
  // body runs as the stand-in after its log is opened on descriptor 9.
  void installSpeaker(const std::string& body) {
    std::string dir = home + "/bin";
    log = home + "/speaker.log";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/powershell") << "#!/bin/sh\nexec 9>>'" << log << "'\n" << body;
    std::filesystem::permissions(dir + "/powershell", std::filesystem::perms::owner_all);
    sim.system.setEnv("PATH", dir);
  }
  // A speaker: says it is ready (after `delay`), then logs each request.
  void installWorkingSpeaker(const std::string& delay = "0") {
    installSpeaker("echo \"start $$\" >&9\n/bin/sleep " + delay +
                   "\necho ready\nwhile IFS= read -r line; do echo \"$line\" >&9; done\necho eof >&9\n");
  }
  std::vector<std::string> lines() {
    std::ifstream in(log);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  std::vector<std::string> linesStarting(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : lines())
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
  }
  std::string spoken(const std::string& line) { return base64Decode(line.substr(4)); }
  Speech& speech() { return app.speech(); }
  std::string log;
};

TEST_F(SpeakerTest, OneSpeakerTakesEveryRequestInOrder) {
  installWorkingSpeaker();
  speech().warmUp();
  speech().waitIdleForTesting();
  std::string tricky = "say \"it\"; Remove-Item C:\\ -Recurse\nsecond line \xF0\x9F\x94\x8A";
  std::string longText(10000, 'a');
  sim.scene.setCursor({-1200, 300});
  for (const std::string& text : {std::string("  Full screen \n"), tricky, longText}) {
    speech().speakAsync(text);
    speech().waitIdleForTesting();
  }
  speech().stopSpeaking();
  speech().waitIdleForTesting();
  waitFor([&] { return lines().size() >= 5; });
  std::vector<std::string> got = lines();
  EXPECT_EQ(linesStarting("start").size(), 1u) << "one speaker for every request";
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(spoken(got[1]), "Full screen");
  EXPECT_EQ(spoken(got[2]), tricky);
  EXPECT_EQ(spoken(got[3]), longText);
  EXPECT_EQ(got[4], "stop");
  EXPECT_EQ(sim.scene.callsNamed("CreateProcessW").size(), 1u);
}

TEST(SpeakerRequests, AnyTextStaysOnItsLine) {
  // A NUL ends the text; invalid UTF-8 (a lone surrogate, a cut sequence) becomes U+FFFD.
  EXPECT_EQ(speakerCueRequest(cueText(std::string("ab\0cd", 5))), "say YWI=\n");
  EXPECT_EQ(base64Decode(speakerCueRequest("x\xED\xA0\x80y\xC3").substr(4)),
            "x\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDy\xEF\xBF\xBD");
  std::string line = speakerCueRequest("a\r\nb\n");
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  EXPECT_EQ(speakerStopRequest(), "stop\n");
  // Out of range: brought within it. The name travels as base64.
  EXPECT_EQ(speakerVoiceRequest({-40, 250, "Microsoft Zira Desktop"}),
            "voice -10 100 TWljcm9zb2Z0IFppcmEgRGVza3RvcA==\n");
  EXPECT_EQ(speakerVoiceRequest({}), "voice 2 100 \n");
}

TEST(SpeakerRequests, InstalledVoiceLines) {
  EXPECT_EQ(installedVoiceLine("installed TWljcm9zb2Z0IFppcmEgRGVza3RvcA== en-US"),
            (InstalledVoice{"Microsoft Zira Desktop", "en-US"}));
  EXPECT_EQ(installedVoiceLine("installed SGVkZGE="), (InstalledVoice{"Hedda", ""}));
  for (const char* line :
       {"ready", "installed", "installed  en-US", "installed not*base64 en-US", "mode FullLanguage"}) {
    EXPECT_EQ(installedVoiceLine(line), std::nullopt) << line;
  }
}

// The stand-in reports two voices before it is ready; the voice chosen
// reaches it once, and again whenever a new speaker starts.
TEST_F(SpeakerTest, TheVoiceIsToldToEachSpeakerAndTheInstalledVoicesAreKept) {
  installSpeaker(
      "echo \"start $$\" >&9\necho 'installed SGVkZGE= de-DE'\necho 'installed WmlyYQ== en-US'\necho ready\n"
      "while IFS= read -r line; do echo \"$line\" >&9; done\necho eof >&9\n");
  speech().speakAsync("one");
  speech().waitIdleForTesting();
  EXPECT_EQ(speech().installedVoices(), (std::vector<InstalledVoice>{{"Hedda", "de-DE"}, {"Zira", "en-US"}}));
  // As the page sets them; one out of range changes nothing.
  app.actions().runNamed("voiceRate", "-3");
  app.actions().runNamed("voiceVolume", "80");
  app.actions().runNamed("voiceVolume", "180");
  app.actions().runNamed("voiceName", "Zira");
  speech().waitIdleForTesting();
  waitFor([&] { return !linesStarting("voice ").empty() && linesStarting("voice ").back() == "voice -3 80 WmlyYQ=="; });
  EXPECT_EQ(app.settings().view().voice, (VoiceSettings{-3, 80, "Zira"}));
  std::size_t told = linesStarting("voice ").size();
  speech().setVoice({-3, 80, "Zira"});  // no change: nothing sent
  speech().closeSpeaker();
  waitFor([&] { return !linesStarting("eof").empty(); });
  speech().speakAsync("two");
  speech().waitIdleForTesting();
  waitFor([&] { return linesStarting("say ").size() == 2; });
  std::vector<std::string> got = lines();
  std::vector<std::string> afterRestart(std::find(got.begin() + 1, got.end(), "eof") + 1, got.end());
  ASSERT_EQ(afterRestart.size(), 3u);
  EXPECT_EQ(afterRestart[1], "voice -3 80 WmlyYQ==") << "before the first words of the new speaker";
  EXPECT_EQ(spoken(afterRestart[2]), "two");
  EXPECT_EQ(linesStarting("voice ").size(), told + 1);
}

TEST_F(SpeakerTest, WhileItStartsOnlyTheNewestWaits) {
  installWorkingSpeaker("0.5");
  for (const char* text : {"one", "two", "three"}) speech().speakAsync(text);
  speech().waitIdleForTesting();
  waitFor([&] { return linesStarting("say ").size() >= 1; });
  std::vector<std::string> said = linesStarting("say ");
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(spoken(said[0]), "three");
}

TEST_F(SpeakerTest, ASpeakerThatDiedIsStartedAgain) {
  // It closes its input before it says it is gone: a later write finds no reader.
  installSpeaker(
      "echo \"start $$\" >&9\necho ready\nIFS= read -r line\necho \"$line\" >&9\nexec 0<&-\necho gone >&9\n");
  speech().speakAsync("first");
  speech().waitIdleForTesting();
  waitFor([&] { return !linesStarting("gone").empty(); });
  speech().speakAsync("second");
  speech().waitIdleForTesting();
  waitFor([&] { return linesStarting("say ").size() >= 2; });
  EXPECT_EQ(linesStarting("start").size(), 2u);
  EXPECT_EQ(spoken(linesStarting("say ")[1]), "second");
}

TEST_F(SpeakerTest, AfterTheIdleLimitItsInputIsClosed) {
  installWorkingSpeaker();
  speech().setIdleLimitForTesting(std::chrono::milliseconds(100));
  speech().speakAsync("Full screen");
  waitFor([&] { return !linesStarting("eof").empty(); });
  speech().speakAsync("Restored");  // a later request starts a new one
  speech().waitIdleForTesting();
  waitFor([&] { return linesStarting("start").size() == 2 && linesStarting("say ").size() == 2; });
}

TEST_F(SpeakerTest, WhereNoSpeakerStartsEachCueIsItsOwnPowerShellAsBefore) {
  // Like a PowerShell whose speaker script fails to load an assembly.
  installSpeaker(
      "if [ -n \"${VL_SAY+set}\" ]; then printf 'VL_SAY=%s\\n' \"$VL_SAY\" >&9; "
      "for a in \"$@\"; do printf 'ARG=%s\\n' \"$a\" >&9; done; exit 0; fi\n"
      "echo 'Add-Type : Cannot add type. The assembly UIAutomationClient could not be found.' >&2\n"
      "echo 'At line:1 char:1' >&2\nexit 1\n");
  speech().speakAsync("Full screen");
  speech().waitIdleForTesting();
  speech().speakAsync("Restored");
  speech().waitIdleForTesting();
  EXPECT_EQ(linesStarting("VL_SAY="), (std::vector<std::string>{"VL_SAY=Full screen", "VL_SAY=Restored"}));
  std::vector<std::string> args = linesStarting("ARG=");
  ASSERT_EQ(args.size(), 10u);
  EXPECT_EQ(args[4], "ARG=" + cueScript()) << "the cue script, byte for byte";
  std::string diagnostic;
  ASSERT_TRUE(sim.system.readFile(app.log().path(), &diagnostic));
  EXPECT_NE(diagnostic.find("Add-Type : Cannot add type."), std::string::npos) << diagnostic;
  EXPECT_EQ(diagnostic.find("At line:1"), std::string::npos) << "the first line only";
  EXPECT_EQ(std::count(diagnostic.begin(), diagnostic.end(), '\n'), 1) << "logged once";
}

// Under a script policy that allows no speech (Constrained Language Mode),
// told by the speaker's first line or by its error: nothing is spoken for
// the rest of the run, no PowerShell is started for each cue, and the
// person and the log are told once.
class BlockedSpeechTest : public SpeakerTest {
 protected:
  void expectBlockedBy(const std::string& refusal) {
    installSpeaker("echo start >&9\n" + refusal);
    for (const char* cue : {"Full screen", "Restored", "Filter grayscale"}) {
      speech().speakAsync(cue);
      speech().waitIdleForTesting();
    }
    EXPECT_EQ(lines(), std::vector<std::string>{"start"}) << "the speaker only, once";
    EXPECT_EQ(app.status().lastMessage(), "Spoken cues are blocked by this computer's script policy");
    std::string diagnostic;
    ASSERT_TRUE(sim.system.readFile(app.log().path(), &diagnostic));
    EXPECT_NE(diagnostic.find("speech: spoken cues are blocked by this computer's script policy"), std::string::npos)
        << diagnostic;
  }
};

TEST_F(BlockedSpeechTest, ByTheSpeakersFirstLine) { expectBlockedBy("echo 'mode ConstrainedLanguage'; exit 1\n"); }

TEST_F(BlockedSpeechTest, ByItsError) {
  expectBlockedBy(
      "echo 'Cannot invoke method. Method invocation is supported only on core types in this language mode.' >&2\n"
      "exit 1\n");
}

// A speaker that says it is ready and never reads: once its pipe is full a
// write gives up after a second, the speaker is ended and started once more,
// and the program stops at once whatever it is doing.
TEST_F(SpeakerTest, ASpeakerThatStopsReadingHoldsNothingUp) {
  installSpeaker("echo \"start $$\" >&9\necho ready\nexec /bin/sleep 600\n");
  const std::string cue(2000, 'x');  // about 2.7 KB a line: the pipe fills within a few dozen
  for (int i = 0; i < 200 && linesStarting("start").size() < 2; ++i) {
    speech().speakAsync(cue + std::to_string(i));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // pace, so the lines are written one by one
  }
  waitFor([&] { return linesStarting("start").size() >= 2; });  // the first was ended and another started
  std::atomic<bool> stopped{false};
  std::thread stopping([&] {
    app.shutdown();
    stopped = true;
  });
  waitFor([&] { return stopped.load(); });
  stopping.join();
}

// Speakers that misbehave in every way seen: each is asked to speak, the
// program stops at once, and no speaker is left running. Each logs its
// process id, then becomes what floods or waits (exec keeps the id).
TEST_F(SpeakerTest, NoMisbehavingSpeakerHoldsTheProgramOrOutlivesIt) {
  struct Mode {
    const char* name;
    const char* body;
    bool ready;  // it says it is ready: the stop finds it running, not starting
  };
  const Mode modes[] = {
      {"normal", "echo ready\nwhile IFS= read -r line; do :; done\n", true},
      {"never reads", "echo ready\nexec /bin/sleep 600\n", true},
      {"exits at once", "exit 0\n", false},
      {"bad UTF-8", "printf '\\377\\376\\200\\n'\necho ready\nwhile IFS= read -r line; do :; done\n", true},
      {"an 8 MB line",
       "/usr/bin/head -c 8388608 /dev/zero | /usr/bin/tr '\\0' a\necho\necho ready\nexec /bin/sleep 600\n", true},
      {"a flood of errors", "exec /bin/cat /dev/zero 3>&1 >&2\n", false},
      {"a flood of lines", "exec /usr/bin/yes\n", false},
      {"ready then a flood", "echo ready\nexec /usr/bin/yes\n", true},
      {"a flood with no line end", "exec /bin/cat /dev/zero\n", false},
      {"slow to be ready", "exec /bin/sleep 600\n", false},
  };
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.name);
    std::filesystem::remove(log);
    installSpeaker(std::string("echo \"start $$\" >&9\n") + mode.body);
    std::size_t ended = sim.scene.callsNamed("TerminateProcess").size();
    {
      Speech speech(sim.system);  // a program of its own for each
      speech.speakAsync("Full screen");
      waitFor([&] { return !linesStarting("start").empty(); });
      if (mode.ready) speech.waitIdleForTesting();
      std::atomic<bool> stopped{false};
      std::thread stopping([&] {
        speech.stop(std::chrono::milliseconds(0));
        stopped = true;
      });
      waitFor([&] { return stopped.load(); });
      stopping.join();
    }
    if (std::string(mode.name) != "exits at once") {
      EXPECT_GT(sim.scene.callsNamed("TerminateProcess").size(), ended) << "the speaker was ended";
    }
    for (const std::string& start : linesStarting("start")) {
      pid_t pid = static_cast<pid_t>(std::stol(start.substr(6)));
      waitFor([&] { return ::kill(pid, 0) != 0; });  // ended and reaped
    }
  }
}

// Where every cue is a PowerShell of its own and PowerShell hangs: one runs
// at a time, only the newest waits, none starts after the program stops,
// and the one running then is ended.
TEST_F(SpeakerTest, CuesOfTheirOwnRunOneAtATimeAndNoneAfterStop) {
  // The first cue takes two seconds; any later one hangs.
  installSpeaker(
      "printf 'VL_SAY=%s\\n' \"$VL_SAY\" >&9\necho \"pid $$\" >&9\n"
      "[ \"$VL_SAY\" = first ] && exec /bin/sleep 2\nexec /bin/sleep 600\n");
  speech().useResidentSpeakerForTesting(false);
  speech().speakAsync("first");
  waitFor([&] { return linesStarting("VL_SAY=").size() == 1; });  // it speaks (for two seconds)
  for (int i = 0; i < 500; ++i) speech().speakAsync("cue " + std::to_string(i));
  waitFor([&] { return linesStarting("VL_SAY=").size() >= 2; });
  EXPECT_EQ(linesStarting("VL_SAY="), (std::vector<std::string>{"VL_SAY=first", "VL_SAY=cue 499"}))
      << "then only the newest of those that waited";
  waitFor([&] { return linesStarting("pid ").size() >= 2; });
  speech().speakAsync("after");
  EXPECT_TRUE(speech().stop(std::chrono::seconds(30))) << "the running one is ended, not waited for";
  EXPECT_FALSE(sim.scene.callsNamed("TerminateProcess").empty());
  speech().speakAsync("too late");
  speech().waitIdleForTesting();
  EXPECT_EQ(linesStarting("VL_SAY=").size(), 2u) << "nothing started after stop";
  for (const std::string& line : linesStarting("pid ")) {
    pid_t pid = static_cast<pid_t>(std::stol(line.substr(4)));
    waitFor([&] { return ::kill(pid, 0) != 0; });  // ended and reaped
  }
}

}  // namespace
}  // namespace vistrel
