// Key bindings in the running program: registration with what Windows
// answered, hotkeys.json saved and edited by hand, the API and the tray
// labels.
#include "src/app/settings/key_bindings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "tests/ui/http_client.h"
#include "tests/ui/ui_fixture.h"

namespace vistrel {
namespace {

class KeyBindingsTest : public UiTest {
 protected:
  KeyBindingsTest() { ui.registerHotkeys(); }
  // What the API does, on a thread of its own, while this thread (the
  // window thread) handles the registration it hands over.
  bool set(Command command, std::vector<std::string> keys, std::string* error) {
    std::future<bool> done =
        std::async(std::launch::async, [&] { return app.keys().setCommandKeys(command, keys, error); });
    while (done.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) pump();
    return done.get();
  }
  std::string fileText() {
    std::ifstream in(app.settings().pathBesideConfig("hotkeys.json"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(KeyBindingsTest, RebindingRegistersOnTheWindowThreadAndSavesTheFile) {
  std::string error;
  sim.scene.clearCalls();
  ASSERT_TRUE(set(Command::kToggleFullScreen, {"F9"}, &error)) << error;
  std::string h = std::to_string(handleValue(hidden.window));
  EXPECT_EQ(sim.shell.hotkeys().count(10), 0u) << "F3 is free for other programs again";
  ASSERT_EQ(sim.shell.hotkeys().count(100), 1u);
  EXPECT_EQ(sim.shell.hotkeys()[100].key, 0x78u);
  EXPECT_EQ(app.keys().commandForHotkey(100), Command::kToggleFullScreen);
  EXPECT_EQ(app.keys().commandForHotkey(10), std::nullopt);
  EXPECT_NE(fileText().find("\"toggleFullScreen\": [\n    \"F9\"\n  ]"), std::string::npos) << fileText();

  ASSERT_TRUE(sim.shell.pressHotkey(0, 0x78));
  pump();
  app.waitIdleForTesting();
  EXPECT_TRUE(magActive()) << "F9 stages";
  EXPECT_FALSE(sim.shell.pressHotkey(0, VK_F3));

  TrayMenuRow latch = kTrayMenu[2];
  EXPECT_EQ(ui.tray().itemLabel(latch), u"Fill the screen (F9)");
  EXPECT_EQ(ui.tray().itemLabel(kTrayMenu[3]), u"Fill the screen's width (Ctrl+Shift+` or Shift+F3)") << "unchanged";

  app.keys().resetToDefaults(&error);
  EXPECT_EQ(error, "");
  pump();
  EXPECT_EQ(ui.tray().itemLabel(latch), u"Fill the screen (Ctrl+` or Alt+` or F3)");
}

TEST_F(KeyBindingsTest, ACombinationAnotherProgramHoldsIsReportedTaken) {
  sim.shell.takeHotkey(MOD_CONTROL | MOD_ALT, VK_F3);
  std::string error;
  ASSERT_TRUE(set(Command::kSpeakUnderCursor, {"Ctrl+Shift+S", "Ctrl+Alt+F3"}, &error)) << error;
  std::string reply = app.keys().replyBody();
  EXPECT_NE(reply.find(R"({"keys":"Ctrl+Shift+S","registered":true,"taken":false,"commonUse":"Save As"},)"
                       R"({"keys":"Ctrl+Alt+F3","registered":false,"taken":true})"),
            std::string::npos)
      << reply;
}

TEST_F(KeyBindingsTest, ImpossibleRequestsChangeNothing) {
  std::string error;
  EXPECT_FALSE(set(Command::kZoomIn, {"Ctrl+Shift+Q", "Ctrl+Nope"}, &error));
  EXPECT_EQ(error, "\"Ctrl+Nope\" is not a key combination this program can use");
  EXPECT_FALSE(set(Command::kZoomIn, {"F3"}, &error));
  EXPECT_EQ(error, "F3 is already bound to \"Fill the screen\"");
  EXPECT_EQ(app.keys().keysOf(Command::kZoomIn), std::vector<std::string>{"Ctrl+="});
  EXPECT_FALSE(std::ifstream(app.settings().pathBesideConfig("hotkeys.json")).good()) << "nothing saved";
}

TEST_F(KeyBindingsTest, TheApiShowsAndSetsTheKeysUnderTheActionRules) {
  ASSERT_TRUE(ui.startServer());
  int port = ui.controlPort();
  std::string origin = "Origin: http://127.0.0.1:" + std::to_string(port) + "\r\n";
  testing::Reply state = testing::request(port, "GET", "/api/hotkeys");
  EXPECT_EQ(state.status, 200);
  EXPECT_EQ(state.body.rfind(R"j({"commands":[{"command":"toggleFullScreen","label":"Fill the screen",)j"
                             R"j("keys":[{"keys":"Ctrl+`","registered":true,"taken":false,)j"
                             R"j("commonUse":"the terminal (code editors)"},)j",
                             0),
            0u)
      << state.body;
  EXPECT_EQ(testing::request(port, "POST", "/api/hotkeys", R"({"command":"zoomIn","keys":[]})",
                             "Origin: http://evil.example\r\n")
                .status,
            403);
  testing::Reply bad = testing::request(port, "POST", "/api/hotkeys", R"({"command":"nope","keys":[]})", origin);
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.body, "{\"error\":\"no command is called \\\"nope\\\"\"}\n");
  std::future<testing::Reply> cleared = std::async(std::launch::async, [&] {
    return testing::request(port, "POST", "/api/hotkeys", R"({"command":"zoomIn","keys":[]})", origin);
  });
  while (cleared.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) pump();
  testing::Reply reply = cleared.get();
  EXPECT_EQ(reply.status, 200);
  EXPECT_NE(reply.body.find(R"({"command":"zoomIn","label":"Zoom in","keys":[]})"), std::string::npos);
  EXPECT_EQ(sim.shell.hotkeys().count(4), 0u);
}

TEST_F(KeyBindingsTest, TheApiRefusesKeysThatWouldBreakTypingAndSaysWhy) {
  ASSERT_TRUE(ui.startServer());
  int port = ui.controlPort();
  std::string origin = "Origin: http://127.0.0.1:" + std::to_string(port) + "\r\n";
  struct Case {
    const char* keys;
    int status;
    const char* why;
  };
  for (const Case& c : std::vector<Case>{
           {"Enter", 400, "typed in every program"},
           {"Tab", 400, "typed in every program"},
           {"Shift+A", 400, "typed in every program"},
           {"Ctrl+Alt+Z", 400, "AltGr"},
           {"Win+L", 400, "kept by Windows"},
           {"F12", 400, "debuggers"},
           {"Pause", 200, ""},
           {"Ctrl+Alt+F13", 200, ""},
       }) {
    std::string body = std::string(R"({"command":"quit","keys":[")") + c.keys + "\"]}";
    std::future<testing::Reply> answer =
        std::async(std::launch::async, [&] { return testing::request(port, "POST", "/api/hotkeys", body, origin); });
    while (answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) pump();
    testing::Reply reply = answer.get();
    EXPECT_EQ(reply.status, c.status) << c.keys << ": " << reply.body;
    if (c.status == 400) {
      EXPECT_EQ(reply.body.rfind("{\"error\":\"", 0), 0u) << reply.body;
      EXPECT_NE(reply.body.find(c.why), std::string::npos) << c.keys << ": " << reply.body;
    }
  }
  EXPECT_EQ(app.keys().keysOf(Command::kQuit), std::vector<std::string>{"Ctrl+Alt+F13"});
}

// hotkeys.json holding combinations no hotkey may be: those entries are
// left out (their commands keep their defaults) and the log says so.
TEST_F(KeyBindingsTest, RefusedEntriesInTheFileKeepTheirDefaults) {
  std::filesystem::create_directories(home + "/.config/vistrel");
  std::ofstream(app.settings().pathBesideConfig("hotkeys.json"))
      << R"({"toggleFullScreen":["Enter"],"zoomIn":["Ctrl+Alt+Q"],"quit":["Ctrl+Alt+F13"]})";
  app.loadSettings();
  EXPECT_EQ(app.keys().keysOf(Command::kToggleFullScreen), (std::vector<std::string>{"Ctrl+`", "Alt+`", "F3"}));
  EXPECT_EQ(app.keys().keysOf(Command::kZoomIn), std::vector<std::string>{"Ctrl+="});
  EXPECT_EQ(app.keys().keysOf(Command::kQuit), std::vector<std::string>{"Ctrl+Alt+F13"});
  std::ifstream in(app.log().path());
  std::stringstream log;
  log << in.rdbuf();
  EXPECT_NE(log.str().find("hotkeys.json: an entry left out, its command keeps its default keys: toggleFullScreen: "
                           "Enter is typed in every program"),
            std::string::npos)
      << log.str();
  EXPECT_NE(log.str().find("zoomIn: Ctrl+Alt+Q is what AltGr types"), std::string::npos) << log.str();
}

// A key whose character the layout decides is shown by the layout's own
// name (the ` key is Ö on a German keyboard) on the page, the tray and in
// the log; the file and the API's "keys" keep the readable form.
TEST_F(KeyBindingsTest, LayoutKeysAreShownByTheLayoutsOwnName) {
  EXPECT_EQ(shownKeyCombo(*parseKeyCombo("Ctrl+`"), "\xC3\x96"), "Ctrl+\xC3\x96");
  EXPECT_EQ(shownKeyCombo(*parseKeyCombo("Ctrl+`"), ""), "Ctrl+`") << "no name: the readable form";
  EXPECT_EQ(shownKeyCombo(*parseKeyCombo("F3"), "X"), "F3") << "only the layout's keys";

  sim.shell.setKeyName(0xC0, "\xC3\x96");  // VK_OEM_3 on a German layout
  app.keys().load();
  EXPECT_EQ(app.keys().keysOf(Command::kToggleFullScreen),
            (std::vector<std::string>{"Ctrl+\xC3\x96", "Alt+\xC3\x96", "F3"}));
  std::string reply = app.keys().replyBody();
  EXPECT_NE(reply.find("{\"keys\":\"Ctrl+`\",\"shown\":\"Ctrl+\xC3\x96\""), std::string::npos) << reply;
  EXPECT_EQ(reply.find(R"("keys":"F3","shown")"), std::string::npos) << "F3 is F3 everywhere";
  std::vector<BoundKey> keys = app.keys().boundKeys();
  auto ctrl = std::find_if(keys.begin(), keys.end(), [](const BoundKey& k) { return k.shown == "Ctrl+\xC3\x96"; });
  ASSERT_NE(ctrl, keys.end());
  ctrl->state = RegistrationState::kTaken;
  EXPECT_EQ(describeTakenKey(keys, *ctrl), "hotkey Ctrl+\xC3\x96 is held by another program");
}

// A hand edit of hotkeys.json made while the program runs is taken at the
// next change, and registered, unless it takes a key this run gave another
// command.
TEST_F(KeyBindingsTest, AHandEditWhileRunningIsTakenAtTheNextChange) {
  std::string error;
  ASSERT_TRUE(set(Command::kQuit, {"Ctrl+Alt+F13"}, &error)) << error;
  KeyBindingMap edited = decodeKeyBindings(fileText());
  edited[Command::kZoomReset] = {*parseKeyCombo("Ctrl+Alt+Shift+F13")};
  edited[Command::kSpeakUnderCursor] = {*parseKeyCombo("Ctrl+Alt+F9")};
  std::ofstream(app.settings().pathBesideConfig("hotkeys.json")) << encodeKeyBindings(edited);

  ASSERT_TRUE(set(Command::kOpenControlPage, {"Ctrl+Alt+F9"}, &error)) << error;  // this run's change wins
  EXPECT_EQ(app.keys().keysOf(Command::kZoomReset), std::vector<std::string>{"Ctrl+Alt+Shift+F13"}) << "the hand edit";
  EXPECT_EQ(app.keys().keysOf(Command::kSpeakUnderCursor), std::vector<std::string>{"Ctrl+Shift+S"})
      << "its key went to another command";
  EXPECT_EQ(app.keys().keysOf(Command::kOpenControlPage), std::vector<std::string>{"Ctrl+Alt+F9"});
  EXPECT_EQ(app.keys().keysOf(Command::kQuit), std::vector<std::string>{"Ctrl+Alt+F13"});
  KeyBindingMap saved = decodeKeyBindings(fileText());
  EXPECT_EQ(formatKeyCombo(saved[Command::kZoomReset].at(0)), "Ctrl+Alt+Shift+F13");
  EXPECT_EQ(formatKeyCombo(saved[Command::kSpeakUnderCursor].at(0)), "Ctrl+Shift+S");
  bool registered = false;
  for (const BoundKey& key : app.keys().boundKeys()) {
    if (key.command == Command::kZoomReset) registered = key.state == RegistrationState::kRegistered;
  }
  EXPECT_TRUE(registered) << "the hand edit is registered too";
  std::ifstream in(app.log().path());
  std::stringstream log;
  log << in.rdbuf();
  EXPECT_NE(log.str().find("a hand edit of speakUnderCursor was not taken"), std::string::npos) << log.str();
}

// Many clients changing different commands at once: every change answered
// 200 is in force and in the file.
TEST_F(KeyBindingsTest, ConcurrentChangesLoseNothing) {
  const std::vector<std::pair<Command, std::string>> changes = {
      {Command::kToggleFullScreen, "Ctrl+Alt+F1"}, {Command::kToggleFullWidth, "Ctrl+Alt+F14"},
      {Command::kRestore, "Ctrl+Alt+F3"},          {Command::kZoomIn, "Ctrl+Alt+F4"},
      {Command::kZoomOut, "Ctrl+Alt+F5"},          {Command::kZoomReset, "Ctrl+Alt+F6"},
      {Command::kCycleFilter, "Ctrl+Alt+F7"},      {Command::kSpeakUnderCursor, "Ctrl+Alt+F8"},
      {Command::kOpenControlPage, "Ctrl+Alt+F9"},  {Command::kQuit, "Ctrl+Alt+F13"},
  };
  std::vector<std::future<bool>> answers;
  for (const auto& [command, keys] : changes) {
    answers.push_back(std::async(std::launch::async, [this, command = command, keys = keys] {
      std::string error;
      return app.keys().setCommandKeys(command, {keys}, &error) && error.empty();
    }));
  }
  for (std::future<bool>& answer : answers) {
    while (answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) pump();
    EXPECT_TRUE(answer.get());
  }
  KeyBindingMap saved = decodeKeyBindings(fileText());
  for (const auto& [command, keys] : changes) {
    EXPECT_EQ(app.keys().keysOf(command), std::vector<std::string>{keys}) << keys;
    ASSERT_EQ(saved[command].size(), 1u) << keys;
    EXPECT_EQ(formatKeyCombo(saved[command][0]), keys);
  }
}

TEST_F(KeyBindingsTest, AChangeThatCannotBeSavedSaysSoAndHolds) {
  ASSERT_TRUE(ui.startServer());
  int port = ui.controlPort();
  std::string origin = "Origin: http://127.0.0.1:" + std::to_string(port) + "\r\n";
  std::string error;
  ASSERT_TRUE(set(Command::kQuit, {"Ctrl+Alt+F13"}, &error));
  ::chmod(app.settings().pathBesideConfig("hotkeys.json").c_str(), 0444);  // read-only
  std::future<testing::Reply> answer = std::async(std::launch::async, [&] {
    return testing::request(port, "POST", "/api/hotkeys", R"({"command":"quit","keys":["Ctrl+Alt+F13"]})", origin);
  });
  while (answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) pump();
  testing::Reply reply = answer.get();
  EXPECT_EQ(reply.status, 500);
  EXPECT_EQ(reply.body.rfind("{\"error\":\"the keys could not be saved to hotkeys.json", 0), 0u) << reply.body;
  EXPECT_NE(reply.body.find(R"("commands":[)"), std::string::npos) << "and the keys in force";
  EXPECT_EQ(app.keys().keysOf(Command::kQuit), std::vector<std::string>{"Ctrl+Alt+F13"});
  EXPECT_NE(fileText().find("Ctrl+Alt+F13"), std::string::npos) << "the file as it was";
}

TEST_F(KeyBindingsTest, EscStillEndsAnOpticalStageAfterAKeyChangeDuringIt) {
  app.stage().toggle("fitScreen");  // the optical engine by default
  pump();                           // the window thread takes Esc
  ASSERT_TRUE(magActive());
  ASSERT_EQ(sim.shell.hotkeys().count(kEscHotkeyId), 1u);
  std::string error;
  ASSERT_TRUE(set(Command::kZoomIn, {"Ctrl+Alt+F6"}, &error)) << error;
  pump();
  EXPECT_EQ(sim.shell.hotkeys().count(kEscHotkeyId), 1u) << "Esc kept through the change";
  ASSERT_TRUE(sim.shell.pressHotkey(0, VK_ESCAPE));
  pump();
  app.waitIdleForTesting();
  EXPECT_FALSE(magActive());
}

}  // namespace
}  // namespace vistrel
