/*
 * Checks the journal that stores, for each staged window, where it was and where it was put.
 * encodeStageJournal writes a map of windows as JSON, and two readers take it back.
 * decodeStageJournal wants a well-formed document and skips entries it cannot use, while
 * salvageStageJournal also takes damaged text and collects the entries that are still whole. The
 * tests build maps, encode them, spoil the text in chosen places and compare what each reader
 * returns.
 */
#include "src/core/stage_journal_codec.h"

#include <gtest/gtest.h>

#include <vector>

namespace vistrel {
namespace {

// A byte-order mark is read past; a damaged journal gives every entry that
// is whole by itself, and a pile of braces costs no more than a bounded
// read of each.
TEST(StageJournalCodec, ABomIsReadAndADamagedJournalGivesItsWholeEntries) {
  std::map<windowHandle, SavedWindow> windows{
      {windowHandle{0x10}, SavedWindow{{100, 100, 700, 400}, {0, 0, 960, 520}, false, 40, 44}},
      {windowHandle{0x20}, SavedWindow{{10, 10, 300, 200}, {0, 0, 960, 520}, false, 50, 54}},
      {windowHandle{0x30}, SavedWindow{{-8, -8, 968, 528}, {-8, -8, 968, 528}, true, 60, 64}},
  };
  std::string text = encodeStageJournal(windows);
  EXPECT_EQ(decodeStageJournal("\xEF\xBB\xBF" + text), windows);
  EXPECT_FALSE(decodeStageJournal(text + "x"));
  EXPECT_EQ(salvageStageJournal(text + "x"), windows);
  // Handles are written in decimal, so 0x30 is found as 48. Twenty characters from the start of
  // that entry end the text inside it, and only the two entries before it are whole.
  std::string cut = text.substr(0, text.find("{\"window\":48") + 20);
  EXPECT_EQ(salvageStageJournal(cut), (std::map<windowHandle, SavedWindow>{*windows.begin(), *++windows.begin()}));
  std::string damaged = text;
  // Offset 9 is the colon after the quoted name, so the second entry seems to close early. The
  // third has to be found all the same, which means the search goes on after a failed entry.
  damaged[damaged.find("\"process\":50") + 9] = '}';
  std::map<windowHandle, SavedWindow> withoutSecond = windows;
  withoutSecond.erase(windowHandle{0x20});
  EXPECT_EQ(salvageStageJournal(damaged), withoutSecond);
  // Written as a difference because 2147483648 does not fit an int, so the negative literal would
  // have a wider type and be refused by the braces below as a narrowing.
  constexpr std::int32_t kFar = -2147483647 - 1;
  std::map<windowHandle, SavedWindow> longest{
      {windowHandle{9007199254740992ULL}, SavedWindow{{kFar, kFar, kFar, kFar},
                                                      {kFar, kFar, kFar, kFar},
                                                      false,
                                                      4294967295u,
                                                      4294967295u,
                                                      rect{kFar, kFar, kFar, kFar}}}};
  // Each number has as many characters as its field allows and the optional rectangle is present,
  // so a limit on the read of one entry that is too small fails here.
  EXPECT_EQ(salvageStageJournal(encodeStageJournal(longest) + "x"), longest) << "the longest entry is read whole";
  // Every brace could open an entry. If each read ran to the end of the text, 65536 braces would
  // cost about two billion steps.
  EXPECT_TRUE(salvageStageJournal(std::string(64 * 1024, '{')).empty());
  std::string nested;
  while (nested.size() < 64 * 1024) nested += "{\"a\":[";
  EXPECT_TRUE(salvageStageJournal(nested).empty());
}

TEST(StageJournalCodec, RoundTripsAndLeavesOutWhatItCannotUse) {
  std::map<windowHandle, SavedWindow> windows{
      {windowHandle{0x10244}, SavedWindow{{100, 100, 700, 400}, {-7, 0, 1927, 1047}, false, 4000, 4004}},
      {windowHandle{0x2001A}, SavedWindow{{-8, -8, 968, 528}, {-8, -8, 968, 528}, true, 5000, 5004}},
  };
  std::string text = encodeStageJournal(windows);
  EXPECT_EQ(text, R"({"windows":[{"window":66116,"process":4000,"thread":4004,"rect":[100,100,700,400],)"
                  R"("staged":[-7,0,1927,1047],"maximized":false},{"window":131098,"process":5000,"thread":5004,)"
                  R"("rect":[-8,-8,968,528],"staged":[-8,-8,968,528],"maximized":true}]})");
  EXPECT_EQ(decodeStageJournal(text), windows);
  EXPECT_EQ(decodeStageJournal(encodeStageJournal({})), (std::map<windowHandle, SavedWindow>{}));

  // During a re-stage's move the rectangle it had is journaled too, and
  // only then.
  std::map<windowHandle, SavedWindow> moving{
      {windowHandle{0x10244},
       SavedWindow{{100, 100, 700, 400}, {0, 100, 960, 400}, false, 4000, 4004, rect{0, 0, 960, 520}}}};
  std::string movingText = encodeStageJournal(moving);
  // The optional rectangle comes last in its entry, right after "maximized".
  EXPECT_NE(movingText.find(R"("maximized":false,"stagedBefore":[0,0,960,520]})"), std::string::npos) << movingText;
  EXPECT_EQ(decodeStageJournal(movingText), moving);

  const std::string good =
      R"({"window":7,"process":1,"thread":2,"rect":[1,2,3,4],"staged":[5,6,7,8],"maximized":false})";
  // Each text breaks one rule: a missing or zero handle, a rectangle of three numbers, a fraction,
  // a coordinate above 2147483647, a negative process, a string for a flag, and an entry that is
  // no object.
  for (const char* bad : {
           R"({"process":1,"thread":2,"rect":[1,2,3,4],"staged":[5,6,7,8],"maximized":false})",
           R"({"window":0,"process":1,"thread":2,"rect":[1,2,3,4],"staged":[5,6,7,8],"maximized":false})",
           R"({"window":8,"process":1,"thread":2,"rect":[1,2,3],"staged":[5,6,7,8],"maximized":false})",
           R"({"window":8,"process":1,"thread":2,"rect":[1,2,3,4.5],"staged":[5,6,7,8],"maximized":false})",
           R"({"window":8,"process":1,"thread":2,"rect":[1,2,3,4],"staged":[5,6,7,3000000000],"maximized":false})",
           R"({"window":8,"process":-1,"thread":2,"rect":[1,2,3,4],"staged":[5,6,7,8],"maximized":false})",
           R"({"window":8,"process":1,"thread":2,"rect":[1,2,3,4],"staged":[5,6,7,8],"maximized":"no"})",
           R"(17)",
       }) {
    // The bad entry shares the list with a good one for window 7. The document must still decode,
    // and the count of 7 shows which entry was kept.
    auto decoded = decodeStageJournal(std::string(R"({"windows":[)") + good + "," + bad + "]}");
    ASSERT_TRUE(decoded) << bad;
    EXPECT_EQ(decoded->size(), 1u) << bad;
    EXPECT_EQ(decoded->count(windowHandle{7}), 1u) << bad;
  }
  // Here the document itself is unusable, which gives no result at all, unlike an empty journal,
  // which decodes to an empty map.
  for (const char* unusable : {"", "[]", "{\"windows\":[]", "{} x"}) {
    EXPECT_FALSE(decodeStageJournal(unusable)) << unusable;
  }
}

}  // namespace
}  // namespace vistrel
