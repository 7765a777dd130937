/*
 * Checks how the program's status is put into words and into a reply. StatusInputs is the common
 * input: encodeStatus makes the machine-readable reply from it and stageSentence a sentence for
 * people. The last test covers the display names and the zoom format by themselves.
 */
#include <gtest/gtest.h>

#include <vector>

#include "src/core/display_names.h"
#include "src/core/status_codec.h"

namespace vistrel {
namespace {

// A settings file whose saves fail is one member more, only while there is
// one: the rest of the reply stays as it is.
TEST(StatusReply, NamesTheUnsavedSettingsFilesOnlyWhenThereAreAny) {
  StatusInputs status;
  std::string plain = encodeStatus(status);
  EXPECT_EQ(plain.find("unsavedSettings"), std::string::npos) << plain;
  status.unsavedSettings = {"config.json", "hotkeys.json"};
  std::string said = encodeStatus(status);
  // The trailing comma belongs to the searched text, so the member must not be the last one.
  // Cutting it out with its comma then has to give back the plain reply byte for byte.
  std::string member = R"("unsavedSettings":["config.json","hotkeys.json"],)";
  std::size_t at = said.find(member);
  ASSERT_NE(at, std::string::npos) << said;
  EXPECT_EQ(said.substr(0, at) + said.substr(at + member.size()), plain);
}

// Zoom and filter are named only while the magnifier is active, and only when they differ from 1
// and "normal". Resized windows are counted by how they fit: a single kind names its fit, whereas
// one of each gives just the total, "2 windows resized."
TEST(StageSentence, SaysWhatIsOnStageInWords) {
  struct Case {
    bool magActive;
    const char* fitMode;
    double zoom;
    const char* filter;
    int nativeScreen, nativeWidth;
    const char* sentence;
  };
  for (const Case& c : std::vector<Case>{
           {false, "fitScreen", 1, "normal", 0, 0, "Nothing on stage."},
           {false, "fitScreen", 3, "yellowOnBlack", 0, 0, "Nothing on stage."},
           {true, "fitScreen", 1, "normal", 0, 0, "Magnified to fill the screen."},
           {true, "fitHorizontalWidth", 2.5, "normal", 0, 0, "Magnified to fill the screen's width, zoom 2.5 times."},
           {true, "fitScreen", 1.25, "yellowOnBlack", 0, 0,
            "Magnified to fill the screen, zoom 1.25 times, yellow on black filter."},
           {true, "fitScreen", 1, "Sepia", 0, 0, "Magnified to fill the screen, Sepia filter."},
           {false, "fitScreen", 1, "normal", 1, 0, "A window resized to fill the screen."},
           {false, "fitScreen", 1, "normal", 0, 1, "A window resized to fill the screen's width."},
           {false, "fitScreen", 1, "normal", 3, 0, "3 windows resized to fill the screen."},
           {false, "fitScreen", 1, "normal", 1, 1, "2 windows resized."},
           {true, "fitScreen", 1, "normal", 0, 1,
            "Magnified to fill the screen. A window resized to fill the screen's width."},
       }) {
    StatusInputs status;
    status.magActive = c.magActive;
    // This mode describes the magnified window only. The resized ones bring theirs through the two
    // counts, so the last case can name both fits in one text.
    status.fitMode = c.fitMode;
    status.extraZoom = c.zoom;
    status.config.filter = c.filter;
    status.nativeFitScreen = c.nativeScreen;
    status.nativeFitWidth = c.nativeWidth;
    EXPECT_EQ(stageSentence(status), c.sentence);
  }
}

TEST(DisplayNames, OneNameForEachChoice) {
  EXPECT_EQ(filterDisplayName("yellowOnBlack"), "yellow on black");
  EXPECT_EQ(filterDisplayName("grayscale"), "greyscale");
  // The lookup minds upper and lower case, so this spelling is not turned into "greyscale".
  EXPECT_EQ(filterDisplayName("Grayscale"), "Grayscale") << "an unknown name as it stands";
  EXPECT_EQ(engineDisplayName("smartHybrid"), "resize when possible");
  EXPECT_EQ(engineDisplayName("opticalStage"), "always magnify");
  EXPECT_EQ(capitalized("amber night"), "Amber night");
  EXPECT_EQ(zoomNumber(2.5), "2.5");
  EXPECT_EQ(zoomNumber(1.25), "1.25");
  // A whole number keeps one decimal, while 1.25 keeps both of its own.
  EXPECT_EQ(zoomNumber(3), "3.0");
}

}  // namespace
}  // namespace vistrel
