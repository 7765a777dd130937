// Where each command is bound: the global hotkeys, the tray menu's items and
// the control API's action names, and the API's setting actions. Adding a
// way to reach a command is a row here; adding a command is an enumerator in
// command.h, a row in kCommandInfo (key_bindings_codec.cc), a case in
// Actions::runCommand (src/app/actions.cc) and the rows that reach it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "src/base/win_constants.h"
#include "src/core/command.h"

namespace vistrel {

struct HotkeyRow {
  enum class When { kAlways, kDuringOpticalStage };
  std::int32_t id;
  std::uint32_t modifiers;
  std::uint32_t key;
  Command command;
  When when = When::kAlways;
};

// In registration order. Esc and the panning keys are held only while an
// optical stage is on (esc_hotkey.h, KeyBindings::syncStageKeys): a hotkey is
// taken from every other program while it is registered, studio software
// needs its Esc and editors their Ctrl+Alt+arrows. The panning keys repeat
// while held.
inline constexpr std::array<HotkeyRow, 15> kHotkeys = {{
    {1, MOD_CONTROL | MOD_NOREPEAT, VK_OEM_3, Command::kToggleFullScreen},
    {2, MOD_ALT | MOD_NOREPEAT, VK_OEM_3, Command::kToggleFullScreen},
    {3, MOD_CONTROL | MOD_SHIFT | MOD_NOREPEAT, VK_OEM_3, Command::kToggleFullWidth},
    {10, MOD_NOREPEAT, VK_F3, Command::kToggleFullScreen},
    {11, MOD_SHIFT | MOD_NOREPEAT, VK_F3, Command::kToggleFullWidth},
    {4, MOD_CONTROL | MOD_NOREPEAT, VK_OEM_PLUS, Command::kZoomIn},
    {5, MOD_CONTROL | MOD_NOREPEAT, VK_OEM_MINUS, Command::kZoomOut},
    {6, MOD_CONTROL | MOD_NOREPEAT, 0x30, Command::kZoomReset},
    {7, MOD_CONTROL | MOD_SHIFT | MOD_NOREPEAT, 0x49, Command::kCycleFilter},
    {8, MOD_CONTROL | MOD_SHIFT | MOD_NOREPEAT, 0x53, Command::kSpeakUnderCursor},
    {12, MOD_CONTROL | MOD_ALT, VK_LEFT, Command::kPanLeft, HotkeyRow::When::kDuringOpticalStage},
    {13, MOD_CONTROL | MOD_ALT, VK_RIGHT, Command::kPanRight, HotkeyRow::When::kDuringOpticalStage},
    {14, MOD_CONTROL | MOD_ALT, VK_UP, Command::kPanUp, HotkeyRow::When::kDuringOpticalStage},
    {15, MOD_CONTROL | MOD_ALT, VK_DOWN, Command::kPanDown, HotkeyRow::When::kDuringOpticalStage},
    {9, MOD_NOREPEAT, VK_ESCAPE, Command::kRestore, HotkeyRow::When::kDuringOpticalStage},
}};

// Whether a command's keys are held only while an optical stage is on.
constexpr bool heldOnlyOnStage(Command command) {
  return command == Command::kPanLeft || command == Command::kPanRight || command == Command::kPanUp ||
         command == Command::kPanDown;
}

// Esc: held only during an optical stage, and not one of the bindings people
// change.
inline constexpr const HotkeyRow& kEscHotkey = kHotkeys.back();
static_assert(kEscHotkey.key == VK_ESCAPE && kEscHotkey.when == HotkeyRow::When::kDuringOpticalStage);
inline constexpr std::int32_t kEscHotkeyId = kEscHotkey.id;

struct TrayMenuRow {
  std::uintptr_t id;  // 0 for separators
  std::uint32_t flags;
  const char16_t* label;  // nullptr for separators
  std::optional<Command> command;
};

inline constexpr std::array<TrayMenuRow, 10> kTrayMenu = {{
    {1001, MF_STRING, u"Open Vistrel Controls...", Command::kOpenControlPage},
    {0, MF_SEPARATOR, nullptr, std::nullopt},
    {1002, MF_STRING, u"Latch Zoom In / Out", Command::kToggleFullScreen},
    {1003, MF_STRING, u"Maximize Horizontal Width", Command::kToggleFullWidth},
    {1005, MF_STRING, u"Cycle Low-Vision Filter", Command::kCycleFilter},
    {1006, MF_STRING, u"Speak Under Cursor", Command::kSpeakUnderCursor},
    {1004, MF_STRING, u"Toggle Ulvo / Low-Vision Comfort Mode", Command::kToggleLowVisionProfile},
    {1007, MF_STRING, u"Restore Window / Exit Zoom", Command::kRestore},
    {0, MF_SEPARATOR, nullptr, std::nullopt},
    {1008, MF_STRING, u"Quit Vistrel", Command::kQuit},
}};

struct ActionRow {
  std::string_view name;  // compared exactly
  Command command;
};

// The control API's actions that are commands; the setting actions take a
// value (kSettingActions).
inline constexpr std::array<ActionRow, 7> kActions = {{
    {"toggleFull", Command::kToggleFullScreen},
    {"toggleWidth", Command::kToggleFullWidth},
    {"restore", Command::kRestore},
    {"zoomIn", Command::kZoomIn},
    {"zoomOut", Command::kZoomOut},
    {"zoomReset", Command::kZoomReset},
    {"speakCursor", Command::kSpeakUnderCursor},
}};

// The API's actions that take a value and change a setting.
enum class Setting {
  kLowVision,
  kEngine,
  kFilter,
  kSpokenCues,
  kFollowCaret,
  kDoubleTapCtrl,
  kZoomStep,
  kWheelZoom,
  kSmoothZoom,
  kKeepPointerInView,
  kWelcome,
};

struct SettingRow {
  std::string_view name;  // compared exactly
  Setting setting;
};

inline constexpr std::array<SettingRow, 11> kSettingActions = {{
    {"lowVision", Setting::kLowVision},
    {"engine", Setting::kEngine},
    {"filter", Setting::kFilter},
    {"spokenCues", Setting::kSpokenCues},
    {"followCaret", Setting::kFollowCaret},
    {"doubleTapCtrl", Setting::kDoubleTapCtrl},
    {"zoomStep", Setting::kZoomStep},
    {"wheelZoom", Setting::kWheelZoom},
    {"smoothZoom", Setting::kSmoothZoom},
    {"keepPointerInView", Setting::kKeepPointerInView},
    {"welcome", Setting::kWelcome},
}};

// One thing to do, as the runner takes it: a command, or a setting and its
// value ("on" / "off" for the switches, a name for engine, filter and
// wheelZoom, "0.25" / "0.5" / "1" for zoomStep).
struct Action {
  std::optional<Command> command;
  std::optional<Setting> setting;
  std::string value;
};

// The command of a menu item's identifier (WM_COMMAND's low word); nothing
// for separators and anything else.
std::optional<Command> commandForMenuItem(std::uintptr_t id);
// The action an API name asks for (kActions, then kSettingActions); nothing
// for an unknown name.
std::optional<Action> actionNamed(std::string_view name, std::string value);

}  // namespace vistrel
