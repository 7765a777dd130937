// The readable form of key combinations: read, refused, written back.
#include "src/core/key_combo.h"

#include <gtest/gtest.h>

#include <optional>

#include "src/base/win_constants.h"

namespace vistrel {
namespace {

// Each text is parsed and, where it is accepted, written back in its one canonical form:
// "shift+ctrl+s" returns as "Ctrl+Shift+S", and "Control" as "Ctrl". A repeated or unknown
// modifier, a missing key and two letters as the key are refused. Function keys run to F24, whose
// code is F1's 0x70 plus 23, or 0x87; F25 and the zero in F03 are refused.
TEST(KeyCombo, ReadsAndWritesTheReadableForm) {
  struct Case {
    const char* text;
    std::optional<KeyCombo> combo;
    const char* canonical;
  };
  const Case cases[] = {
      {"Ctrl+Shift+S", KeyCombo{MOD_CONTROL | MOD_SHIFT, 'S'}, "Ctrl+Shift+S"},
      {"shift+ctrl+s", KeyCombo{MOD_CONTROL | MOD_SHIFT, 'S'}, "Ctrl+Shift+S"},
      {"F3", KeyCombo{0, VK_F3}, "F3"},
      {"Alt+`", KeyCombo{MOD_ALT, VK_OEM_3}, "Alt+`"},
      {"Control+=", KeyCombo{MOD_CONTROL, VK_OEM_PLUS}, "Ctrl+="},
      {"Win+Num5", KeyCombo{0x0008, 0x65}, "Win+Num5"},
      {"f24", KeyCombo{0, 0x87}, "F24"},
      {"Ctrl+Alt+PageDown", KeyCombo{MOD_CONTROL | MOD_ALT, 0x22}, "Ctrl+Alt+PageDown"},
      {"Ctrl+Ctrl+A", std::nullopt, ""},
      {"Hyper+A", std::nullopt, ""},
      {"Esc", KeyCombo{0, VK_ESCAPE}, "Esc"},  // read, and refused as a hotkey (key_rules_test.cc)
      {"Ctrl+", std::nullopt, ""},
      {"", std::nullopt, ""},
      {"F25", std::nullopt, ""},
      {"F03", std::nullopt, ""},
      {"Ctrl+AB", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseKeyCombo(c.text), c.combo) << c.text;
    // A refused text has no canonical form, so its empty third column is not compared.
    if (c.combo) {
      EXPECT_EQ(formatKeyCombo(*c.combo), c.canonical) << c.text;
    }
  }
}

}  // namespace
}  // namespace vistrel
