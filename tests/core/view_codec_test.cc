#include "src/core/view_codec.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

namespace vistrel {
namespace {

TEST(ViewSettings, DecodeByTheKeyRules) {
  auto followCaret = [](std::string_view text) -> std::optional<bool> {
    std::optional<ViewSettings> settings = decodeViewSettings(text);
    return settings ? std::optional<bool>(settings->followCaret) : std::nullopt;
  };
  EXPECT_EQ(followCaret(R"({"followCaret":false})"), false);
  EXPECT_EQ(followCaret(R"({"FOLLOWCARET":false,"other":1})"), false);
  EXPECT_EQ(followCaret(R"({"followCaret":false,"followCaret":true})"), true);
  EXPECT_EQ(followCaret(R"({})"), true);
  EXPECT_EQ(followCaret(R"({"followCaret":null})"), true);
  EXPECT_EQ(followCaret(R"({"followCaret":"no"})"), true);  // unusable: the default
  EXPECT_EQ(followCaret(R"([true])"), std::nullopt);
  EXPECT_EQ(followCaret(R"({"followCaret":true} x)"), std::nullopt);

  struct Case {
    const char* text;
    double zoomStep;
    const char* wheelZoom;
    bool smoothZoom;
  };
  for (const Case& c : std::vector<Case>{
           {R"({"zoomStep":0.25,"wheelZoom":"off","smoothZoom":false})", 0.25, "off", false},
           {R"({"zoomStep":1,"wheelZoom":"ctrlAlt"})", 1.0, "ctrlAlt", true},
           {R"({"zoomStep":0.3,"wheelZoom":"shift","smoothZoom":"no"})", 0.5, "ctrlAlt", true},
           {R"({"zoomStep":"1","wheelZoom":1})", 0.5, "ctrlAlt", true},
       }) {
    std::optional<ViewSettings> settings = decodeViewSettings(c.text);
    ASSERT_TRUE(settings) << c.text;
    EXPECT_EQ(zoomStepValue(settings->zoomStep), c.zoomStep) << c.text;
    EXPECT_EQ(Choice<WheelZoomKeys>(settings->wheelZoom).text(), c.wheelZoom) << c.text;
    EXPECT_EQ(settings->smoothZoom, c.smoothZoom) << c.text;
  }
  ViewSettings chosen{false, false, ZoomStep::kQuarter, WheelZoomKeys::kOff, false, false, 52493, {-3, 80, "Zira"}};
  EXPECT_EQ(encodeViewSettings(chosen),
            R"({"followCaret":false,"keepPointerInView":false,"zoomStep":0.25,"wheelZoom":"off","smoothZoom":false,)"
            R"("welcome":false,"voiceRate":-3,"voiceVolume":80,"voiceName":"Zira","controlPort":52493})");
  EXPECT_EQ(decodeViewSettings(encodeViewSettings(chosen)), chosen);
  EXPECT_EQ(encodeViewSettings(ViewSettings{}),
            R"({"followCaret":true,"keepPointerInView":true,"zoomStep":0.5,"wheelZoom":"ctrlAlt","smoothZoom":true,)"
            R"("welcome":false,"voiceRate":2,"voiceVolume":100,"voiceName":"","controlPort":0})");
}

TEST(ViewSettings, AVoiceOutsideItsRangesKeepsTheDefaults) {
  struct Case {
    const char* text;
    VoiceSettings voice;
  };
  for (const Case& c : std::vector<Case>{
           {R"({"voiceRate":-10,"voiceVolume":0,"voiceName":"Hedda"})", {-10, 0, "Hedda"}},
           {R"({"voiceRate":10,"voiceVolume":100})", {10, 100, ""}},
           {R"({"voiceRate":11,"voiceVolume":-1,"voiceName":3})", {2, 100, ""}},
           {R"({"voiceRate":1.5,"voiceVolume":"50","voiceName":"a\nb"})", {2, 100, ""}},
       }) {
    std::optional<ViewSettings> settings = decodeViewSettings(c.text);
    ASSERT_TRUE(settings) << c.text;
    EXPECT_EQ(settings->voice, c.voice) << c.text;
  }
  // The API's values.
  EXPECT_EQ(parseVoiceRate("-10"), -10);
  EXPECT_EQ(parseVoiceRate("10"), 10);
  EXPECT_EQ(parseVoiceVolume("0"), 0);
  for (const char* text : {"", "-", "11", "+3", "2.0", " 2", "-0x1", "9999"}) {
    EXPECT_EQ(parseVoiceRate(text), std::nullopt) << text;
  }
  EXPECT_EQ(parseVoiceVolume("101"), std::nullopt);
  EXPECT_FALSE(usableVoiceName(std::string(257, 'a')));
}

TEST(ViewSettings, OnlyAUserPortIsKept) {
  struct Case {
    const char* text;
    int port;
  };
  for (const Case& c : std::vector<Case>{
           {R"({"controlPort":52493})", 52493},
           {R"({"controlPort":1024})", 1024},
           {R"({"controlPort":65535})", 65535},
           {R"({"controlPort":80})", 0},
           {R"({"controlPort":65536})", 0},
           {R"({"controlPort":5000.5})", 0},
           {R"({"controlPort":-1})", 0},
           {R"({"controlPort":"52493"})", 0},
       }) {
    std::optional<ViewSettings> settings = decodeViewSettings(c.text);
    ASSERT_TRUE(settings) << c.text;
    EXPECT_EQ(settings->controlPort, c.port) << c.text;
  }
}

}  // namespace
}  // namespace vistrel
