/*
 * Runs named actions against a simulated desktop and checks what each leaves behind: the settings
 * in memory, the saved file, the last message, the magnifier's state and the status JSON. Actions
 * go straight to the program's action runner, while the decoding of request bodies is tested apart
 * from it, on plain strings. The actions of one test build on each other's state, so their order
 * matters.
 */
#include "src/ui/control/api.h"

#include <gtest/gtest.h>

#include "src/core/filters.h"
#include "src/core/settings_codec.h"
#include "src/ui/control/action_request.h"
#include "tests/app/stage_fixture.h"

namespace vistrel {
namespace {

class ApiTest : public StageTest {
 protected:
  std::string statusReplyBody() { return api.statusBody(); }
  void runAction(const ActionRequest& request) { app.actions().runNamed(request.action, request.value); }
  ControlApi api{app};
};

TEST_F(ApiTest, StatusReplyOfAFreshProgram) {
  // The whole reply is compared as one string, so the order of the keys, the form of the numbers
  // (1, not 1.0) and the closing newline are all fixed by it.
  std::string expected =
      "{\"arch\":\"amd64\",\"checkProblem\":\"\",\"config\":{\"engineMode\":\"opticalStage\",\"fitMode\":\"fitScreen\","
      "\"filterMode\":\"normal\",\"lowVisionProfile\":false,\"doubleTapCtrl\":false,\"spokenCues\":false},"
      "\"extraZoom\":1,\"fitMode\":\"fitScreen\",\"lastMessage\":\"Ready\",\"magActive\":false,\"magReady\":true,"
      "\"nativeStaged\":{\"fitHorizontalWidth\":0,\"fitScreen\":0},\"os\":\"windows\",\"stageText\":\"Nothing on "
      "stage.\","
      "\"version\":\"0.1.0\"}\n";
  EXPECT_EQ(statusReplyBody(), expected);
  // The size is pinned as well: with no magnifier, magReady goes from true to false, one letter
  // longer, which takes 395 bytes to 396.
  EXPECT_EQ(statusReplyBody().size(), 395u);
  sim.magnifier.setMagnifierAvailable(false);
  app.view().stop();  // started again, finding no magnifier
  app.view().start();
  EXPECT_EQ(statusReplyBody().size(), 396u);
}

TEST_F(ApiTest, StatusReplyNumbersAndEscapes) {
  setZoom(2.5);
  app.status().say("<a & b>");
  std::string body = statusReplyBody();
  EXPECT_NE(body.find("\"extraZoom\":2.5,"), std::string::npos);
  EXPECT_NE(body.find("\"lastMessage\":\"\\u003ca \\u0026 b\\u003e\""), std::string::npos);
}

TEST_F(ApiTest, ActionBodyDecoding) {
  struct Case {
    std::string body;
    std::string action, value;
  };
  // Keys match in any case, and reading ends with the first complete object, so trailing text does
  // no harm. A value of the wrong type reads as empty without spoiling the other field: a value of
  // 3 still leaves zoomIn. A raw 0xFF byte passes through unchanged. An object cut short, an array
  // or plain text gives two empty strings, not an error.
  for (const Case& c : std::vector<Case>{
           {R"({"action":"engine","value":"smartHybrid"})", "engine", "smartHybrid"},
           {R"({"ACTION":"restore"})", "restore", ""},
           {R"({"action":"zoomIn","value":3})", "zoomIn", ""},
           {"{\"action\":\"zoomIn\",\"value\":\"\xFF\"}", "zoomIn", "\xFF"},
           {R"({"action":null,"value":"x"})", "", "x"},
           {R"({"action":"restore"} trailing {"action":"zoomIn"})", "restore", ""},
           {R"({"action":"restore")", "", ""},
           {"not json", "", ""},
           {"", "", ""},
           {R"(["restore"])", "", ""},
       }) {
    ActionRequest request = decodeActionRequest(c.body);
    EXPECT_EQ(request.action, c.action) << c.body;
    EXPECT_EQ(request.value, c.value) << c.body;
  }
}

TEST_F(ApiTest, StageActions) {
  runAction({"toggleFull", ""});
  EXPECT_TRUE(magActive());
  runAction({"toggleFull", ""});
  EXPECT_FALSE(magActive());
  runAction({"toggleWidth", "ignored"});
  EXPECT_EQ(lastMessage(), "Magnified to fill the screen's width");
  runAction({"zoomIn", ""});
  // One step is 0.5, starting from 1.
  EXPECT_EQ(zoom(), 1.5);
  runAction({"zoomOut", ""});
  runAction({"zoomReset", ""});
  EXPECT_EQ(lastMessage(), "Zoom 1.0x");
  runAction({"restore", ""});
  EXPECT_EQ(lastMessage(), "Restored");
  runAction({"Restore", ""});
  runAction({"", ""});
  EXPECT_EQ(lastMessage(), "Restored");
}

TEST_F(ApiTest, SettingActionsStoreSaveAndStayQuiet) {
  runAction({"spokenCues", "on"});
  EXPECT_TRUE(config().spokenCues);
  runAction({"doubleTapCtrl", "on"});
  EXPECT_TRUE(config().doubleTapCtrl);
  // The value is compared exactly: "ON" is not "on", so it switches off what the action before it
  // switched on.
  runAction({"doubleTapCtrl", "ON"});
  EXPECT_FALSE(config().doubleTapCtrl);
  // The engine name is stored as given, even when empty.
  runAction({"engine", ""});
  EXPECT_EQ(config().engine, "");
  // The message is still the one from the start, so none of these actions announced itself.
  EXPECT_EQ(lastMessage(), "Ready");
  std::string saved;
  ASSERT_TRUE(sim.system.readFile(app.settings().configPath(), &saved));
  EXPECT_EQ(saved, encodeStageConfig(config()));
}

TEST_F(ApiTest, FilterActionPushesTheChosenFilter) {
  runAction({"filter", "grayscale"});
  EXPECT_EQ(sim.magnifier.magnifier().effect, colorMatrixFor("grayscale"));
  runAction({"filter", "normal"});  // with no stage too: the screen must match the setting
  EXPECT_EQ(sim.magnifier.magnifier().effect, colorMatrixFor("normal"));
  runAction({"filter", "sepia"});
  EXPECT_EQ(config().filter, "sepia");
}

TEST_F(ApiTest, LowVisionIsOnOnlyForLowerCaseOn) {
  for (const char* off : {"ON", "true", "1", "", "off"}) {
    // Switching on first makes each round start from the same state, so the message checked below
    // must come from the second action.
    runAction({"lowVision", "on"});
    runAction({"lowVision", off});
    EXPECT_EQ(lastMessage(), "Studio profile on") << off;
  }
}

}  // namespace
}  // namespace vistrel
