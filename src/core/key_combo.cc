#include "src/core/key_combo.h"

#include <array>
#include <utility>

#include "src/base/ascii.h"
#include "src/base/win_constants.h"

namespace vistrel {
namespace {

constexpr std::uint32_t kModWin = 0x0008;

struct Modifier {
  std::string_view name;
  std::uint32_t flag;
};
constexpr std::array<Modifier, 4> kModifiers = {
    {{"Ctrl", MOD_CONTROL}, {"Alt", MOD_ALT}, {"Shift", MOD_SHIFT}, {"Win", kModWin}}};

struct NamedKey {
  std::string_view name;
  std::uint32_t key;
};
// Keys with names of their own; letters, digits and F1-F24 are computed.
constexpr std::array<NamedKey, 32> kNamedKeys = {
    {{"`", VK_OEM_3},    {"=", VK_OEM_PLUS},    {"-", VK_OEM_MINUS}, {"[", 0xDB},          {"]", 0xDD},
     {"\\", 0xDC},       {";", 0xBA},           {"'", 0xDE},         {",", 0xBC},          {".", 0xBE},
     {"/", 0xBF},        {"Space", 0x20},       {"Tab", 0x09},       {"Enter", 0x0D},      {"Backspace", 0x08},
     {"Insert", 0x2D},   {"Delete", 0x2E},      {"Home", 0x24},      {"End", 0x23},        {"PageUp", 0x21},
     {"PageDown", 0x22}, {"Up", 0x26},          {"Down", 0x28},      {"Left", 0x25},       {"Right", 0x27},
     {"Pause", 0x13},    {"PrintScreen", 0x2C}, {"NumLock", 0x90},   {"ScrollLock", 0x91}, {"Apps", 0x5D},
     {"Esc", 0x1B},      {"CapsLock", 0x14}}};

std::optional<std::uint32_t> keyFromName(std::string_view name) {
  for (const NamedKey& named : kNamedKeys) {
    if (equalIgnoringAsciiCase(name, named.name)) return named.key;
  }
  if (name.size() == 1) {
    char c = name[0];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<std::uint32_t>(c);
  }
  if (name.size() >= 2 && name.size() <= 3 && (name[0] == 'F' || name[0] == 'f')) {
    int number = 0;
    for (char c : name.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      number = number * 10 + (c - '0');
    }
    if (number >= 1 && number <= 24 && name[1] != '0') return VK_F3 - 3 + static_cast<std::uint32_t>(number);
  }
  if (name.size() == 4 && equalIgnoringAsciiCase(name.substr(0, 3), "Num") && name[3] >= '0' && name[3] <= '9') {
    return 0x60u + static_cast<std::uint32_t>(name[3] - '0');
  }
  return std::nullopt;
}

std::string nameOfKey(std::uint32_t key) {
  for (const NamedKey& named : kNamedKeys) {
    if (named.key == key) return std::string(named.name);
  }
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return std::string(1, static_cast<char>(key));
  if (key >= VK_F3 - 2 && key <= VK_F3 + 21) return "F" + std::to_string(key - (VK_F3 - 3));
  if (key >= 0x60 && key <= 0x69) return "Num" + std::to_string(key - 0x60);
  return "Key" + std::to_string(key);
}

}  // namespace

std::optional<KeyCombo> parseKeyCombo(std::string_view text) {
  KeyCombo combo;
  // The key is what follows the last "+", unless the text ends in "+" (then
  // "+" itself is no key name here: "=" is the plus key).
  std::size_t split = text.rfind('+');
  std::string_view keyName = split == std::string_view::npos ? text : text.substr(split + 1);
  std::string_view modifiers = split == std::string_view::npos ? std::string_view() : text.substr(0, split);
  while (!modifiers.empty()) {
    std::size_t plus = modifiers.find('+');
    std::string_view name = modifiers.substr(0, plus);
    std::uint32_t flag = 0;
    for (const Modifier& modifier : kModifiers) {
      if (equalIgnoringAsciiCase(name, modifier.name)) flag = modifier.flag;
    }
    if (equalIgnoringAsciiCase(name, "Control")) flag = MOD_CONTROL;
    if (flag == 0 || (combo.modifiers & flag)) return std::nullopt;
    combo.modifiers |= flag;
    modifiers = plus == std::string_view::npos ? std::string_view() : modifiers.substr(plus + 1);
  }
  std::optional<std::uint32_t> key = keyFromName(keyName);
  if (!key) return std::nullopt;
  combo.key = *key;
  return combo;
}

std::string formatKeyCombo(const KeyCombo& combo) { return shownKeyCombo(combo, ""); }

bool isLayoutKey(std::uint32_t key) {
  // VK_OEM_1 to VK_OEM_3 (with VK_OEM_PLUS to VK_OEM_PERIOD among them),
  // VK_OEM_4 to VK_OEM_8, and VK_OEM_102.
  return (key >= 0xBA && key <= 0xC0) || (key >= 0xDB && key <= 0xDF) || key == 0xE2;
}

std::string shownKeyCombo(const KeyCombo& combo, std::string_view layoutName) {
  std::string text;
  for (const Modifier& modifier : kModifiers) {
    if (combo.modifiers & modifier.flag) text += std::string(modifier.name) + "+";
  }
  if (isLayoutKey(combo.key) && !layoutName.empty()) return text + std::string(layoutName);
  return text + nameOfKey(combo.key);
}

}  // namespace vistrel
