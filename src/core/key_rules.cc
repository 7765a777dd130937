/*
 * Decides whether a combination may be a hotkey and swaps shortcuts that applications commonly use
 * for others. The tables hold combinations as readable text, and sameCombo parses a row each time
 * it is compared with a KeyCombo. hotkeyRefusal runs its checks in a fixed order and returns the
 * first reason that applies, as a sentence to show a person. commonShortcutUse looks a combination
 * up in the shortcut table, and leaveApplicationsAlone relies on it both to find the commands to
 * rebind and to choose which of their keys go. Apart from the constant tables no state is shared.
 */
#include "src/core/key_rules.h"

#include <algorithm>
#include <array>
#include <vector>

#include "src/base/win_constants.h"

namespace vistrel {
namespace {

constexpr std::uint32_t kModWin = 0x0008;
constexpr std::uint32_t kVkF1 = 0x70;
constexpr std::uint32_t kVkF12 = 0x7B;
constexpr std::uint32_t kVkF24 = 0x87;
constexpr std::uint32_t kVkPause = 0x13;

// F1 to F24 have consecutive codes, so one range covers them. F12 is in it as well, which is why
// hotkeyRefusal has to deal with F12 before asking this.
bool isFunctionKey(std::uint32_t key) { return key >= kVkF1 && key <= kVkF24; }
// Windows gives letter and digit keys the codes of the ASCII capitals and digits, so character
// literals serve as bounds.
bool isLetterOrDigit(std::uint32_t key) { return (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'); }
// The punctuation keys (VK_OEM_1 to VK_OEM_8 and VK_OEM_102): what they type
// depends on the layout, and AltGr gives many of them a second character.
bool isPunctuation(std::uint32_t key) {
  return (key >= 0xBA && key <= 0xC0) || (key >= 0xDB && key <= 0xDF) || key == 0xE2;
}

// Both views point at string literals, so the use that commonShortcutUse hands out stays valid
// after the call.
struct Use {
  std::string_view combo;
  std::string_view use;
};
// Shortcuts that applications commonly give a meaning of their own.
constexpr std::array<Use, 52> kCommonShortcuts = {{
    {"Ctrl+=", "zoom in (browsers, Office)"},
    {"Ctrl+-", "zoom out (browsers, Office)"},
    {"Ctrl+0", "reset the zoom (browsers)"},
    {"F3", "find next"},
    {"Shift+F3", "find previous"},
    {"Ctrl+Shift+S", "Save As"},
    {"Ctrl+Shift+I", "developer tools (browsers)"},
    {"Ctrl+`", "the terminal (code editors)"},
    {"Ctrl+Shift+`", "a new terminal (code editors)"},
    {"Ctrl+C", "copy"},
    {"Ctrl+V", "paste"},
    {"Ctrl+X", "cut"},
    {"Ctrl+Z", "undo"},
    {"Ctrl+Y", "redo"},
    {"Ctrl+A", "select all"},
    {"Ctrl+S", "save"},
    {"Ctrl+F", "find"},
    {"Ctrl+P", "print"},
    {"Ctrl+N", "new document or window"},
    {"Ctrl+O", "open"},
    {"Ctrl+W", "close the tab"},
    {"Ctrl+T", "new tab"},
    {"Ctrl+Shift+T", "reopen the closed tab"},
    {"Ctrl+Tab", "next tab"},
    {"Ctrl+Shift+Tab", "previous tab"},
    {"Ctrl+B", "bold"},
    {"Ctrl+I", "italic"},
    {"Ctrl+U", "underline"},
    {"Ctrl+H", "replace, or history"},
    {"Ctrl+R", "reload"},
    {"Ctrl+L", "the address bar"},
    {"Ctrl+Shift+N", "new folder, or a private window"},
    {"Ctrl+Home", "go to the start"},
    {"Ctrl+End", "go to the end"},
    {"Ctrl+Left", "the word before (text fields)"},
    {"Ctrl+Right", "the word after (text fields)"},
    {"Ctrl+Up", "the paragraph before (editors)"},
    {"Ctrl+Down", "the paragraph after (editors)"},
    {"Ctrl+Backspace", "delete the word before"},
    {"Ctrl+Delete", "delete the word after"},
    {"Ctrl+Enter", "send, or a page break"},
    {"Ctrl+Space", "suggestions (code editors), or the input language"},
    {"Win+Space", "the next keyboard layout"},
    {"Alt+F4", "close the window"},
    {"F1", "help"},
    {"F2", "rename"},
    {"F5", "refresh"},
    {"F6", "the next pane, or the address bar"},
    {"F7", "spelling"},
    {"F10", "the menu bar"},
    {"F11", "full screen (browsers)"},
    {"Shift+F10", "the context menu"},
}};

// Combinations Windows keeps for itself: the secure attention sequence,
// locking, the task switcher, the Start menu, the window menu, closing a
// window, a window's properties or full screen, the Task Manager, and
// closing the Magnifier.
constexpr std::array<std::string_view, 15> kReservedByWindows = {
    "Ctrl+Alt+Delete",       "Win+L",          "Alt+Tab",   "Alt+Shift+Tab", "Ctrl+Alt+Tab", "Win+Tab",
    "Ctrl+Shift+Alt+Delete", "Alt+Space",      "Alt+Enter", "Alt+F4",        "Ctrl+Esc",     "Alt+Esc",
    "Alt+Shift+Esc",         "Ctrl+Shift+Esc", "Win+Esc"};

// The text in does is a verb phrase that hotkeyRefusal puts between "already" and "in Windows", so
// a new row must read well there.
struct LoneKey {
  std::uint32_t key;
  std::string_view does;
};
// Keys that already do something of their own when pressed alone.
constexpr std::array<LoneKey, 6> kLoneKeysWithAJob = {{
    {0x2C, "takes a screenshot"},
    {0x90, "switches the number pad between digits and arrows"},
    {0x91, "switches scroll lock"},
    {0x14, "switches capital letters on and off"},
    {0x2D, "switches between inserting and overwriting text"},
    {0x5D, "opens the context menu"},
}};

// The combo must be text that parseKeyCombo accepts, because leaveApplicationsAlone takes the
// parsed value without a check. A command with no row here would lose its common shortcuts and
// gain nothing.
struct Alternative {
  Command command;
  std::string_view combo;
};
// The set that leaves applications alone.
constexpr std::array<Alternative, 7> kAlternatives = {{
    {Command::kToggleFullScreen, "Ctrl+Alt+F3"},
    {Command::kToggleFullWidth, "Ctrl+Alt+Shift+F3"},
    {Command::kZoomIn, "Ctrl+Alt+F6"},
    {Command::kZoomOut, "Ctrl+Alt+F5"},
    {Command::kZoomReset, "Ctrl+Alt+F7"},
    {Command::kCycleFilter, "Ctrl+Alt+F8"},
    {Command::kSpeakUnderCursor, "Ctrl+Alt+F9"},
}};

// Compares parsed values, so letter case in a table row makes no difference. A text that does not
// parse matches nothing.
bool sameCombo(std::string_view text, const KeyCombo& combo) {
  std::optional<KeyCombo> parsed = parseKeyCombo(text);
  return parsed && *parsed == combo;
}

}  // namespace

std::optional<std::string> hotkeyRefusal(const KeyCombo& combo) {
  std::string name = formatKeyCombo(combo);
  for (std::string_view reserved : kReservedByWindows) {
    if (sameCombo(reserved, combo)) return name + " is kept by Windows for itself";
  }
  // Tested before the modifiers are looked at, since the function key exemption below would
  // otherwise let F12 through alone or with Shift.
  if (combo.key == kVkF12) return "F12 is kept by Windows for debuggers, with or without other keys";
  // Shift does not count as strong: with a letter it still just types a capital.
  bool strong = (combo.modifiers & (MOD_CONTROL | MOD_ALT | kModWin)) != 0;
  if (!strong) {
    if (isFunctionKey(combo.key) || combo.key == kVkPause) return std::nullopt;
    // Both this loop and the return after it refuse the key; the loop only finds a more exact
    // reason, such as Caps Lock (0x14) switching capital letters.
    for (const LoneKey& lone : kLoneKeysWithAJob) {
      if (lone.key == combo.key) {
        return name + " already " + std::string(lone.does) + " in Windows: a hotkey on it needs Ctrl, Alt or Win";
      }
    }
    return name +
           " is typed in every program and would stop working there: a hotkey needs Ctrl, Alt or Win "
           "(F1 to F24 and Pause may stand alone or with Shift)";
  }
  // Windows reports AltGr as Ctrl+Alt. Shift is left out of the test, so Ctrl+Alt+Shift+E is
  // refused like Ctrl+Alt+E, while adding Win lifts the refusal. Ctrl+Alt+F3 passes because F3 is
  // neither a character key nor punctuation.
  bool altGr = (combo.modifiers & MOD_CONTROL) && (combo.modifiers & MOD_ALT) && !(combo.modifiers & kModWin);
  if (altGr && (isLetterOrDigit(combo.key) || isPunctuation(combo.key))) {
    return name +
           " is what AltGr types on many keyboards (such as @, €, { or \\ on German or French ones); "
           "taking it would take those characters from every program";
  }
  // Shift is ignored here too: Alt+Shift+A is refused like Alt+A. Punctuation and function keys
  // with Alt are let through.
  bool altAlone = (combo.modifiers & MOD_ALT) && !(combo.modifiers & (MOD_CONTROL | kModWin));
  if (altAlone && isLetterOrDigit(combo.key)) {
    return name +
           " opens menus in programs (Alt with a letter or digit is a menu's access key); "
           "a hotkey on it would take that from every program";
  }
  return std::nullopt;
}

std::optional<std::string_view> commonShortcutUse(const KeyCombo& combo) {
  for (const Use& entry : kCommonShortcuts) {
    if (sameCombo(entry.combo, combo)) return entry.use;
  }
  return std::nullopt;
}

// Works on a copy. For example, a kZoomIn holding Ctrl+= and Ctrl+Alt+Z keeps Ctrl+Alt+Z and gains
// Ctrl+Alt+F6.
KeyBindingMap leaveApplicationsAlone(const KeyBindingMap& bindings) {
  KeyBindingMap result = bindings;
  auto holdsCommon = [](const std::vector<KeyCombo>& combos) {
    return std::any_of(combos.begin(), combos.end(), [](const KeyCombo& c) { return commonShortcutUse(c); });
  };
  for (auto& held : result) {
    const Command command = held.first;
    std::vector<KeyCombo>& combos = held.second;
    // Has to come before the erase, which removes the evidence that this command needs a
    // replacement. Commands without a common shortcut are left exactly as they were.
    if (!holdsCommon(combos)) continue;
    std::erase_if(combos, [](const KeyCombo& c) { return commonShortcutUse(c).has_value(); });
    for (const Alternative& alternative : kAlternatives) {
      if (alternative.command != command) continue;
      KeyCombo replacement = *parseKeyCombo(alternative.combo);
      // Searches result, not bindings, so keys handed out earlier in this loop count as held. If
      // another command has the replacement, this one goes without it and may end up with no keys.
      bool heldElsewhere = std::any_of(result.begin(), result.end(), [&](const auto& entry) {
        return entry.first != command &&
               std::find(entry.second.begin(), entry.second.end(), replacement) != entry.second.end();
      });
      bool heldHere = std::find(combos.begin(), combos.end(), replacement) != combos.end();
      if (!heldElsewhere && !heldHere) combos.push_back(replacement);
    }
  }
  return result;
}

}  // namespace vistrel
