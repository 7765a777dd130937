// Every command once: its names, when its keys are held and its default
// keys; then where else each is reached: the tray menu's items and the
// control API's action names (its setting actions are rows of the settings
// files, src/core/settings_fields.h). The tray, the Keys card, hotkeys.json
// and the API all read these rows. Adding a way to reach a
// command is a row here; adding a command is an enumerator in command.h, a
// row in kCommands, a case in Actions::run (src/app/actions.cc) and
// the rows that reach it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "src/base/win_constants.h"
#include "src/core/command.h"
#include "src/core/setting.h"

namespace vistrel {

// When a command's keys are registered. A hotkey is taken from every other
// program while it is registered: studio software needs its Esc and editors
// their Ctrl+Alt+arrows, so the keys that only serve a magnified view are
// held only while an optical stage is on.
enum class Held { kAlways, kDuringOpticalStage };

struct CommandRow {
  Command command;
  std::string_view name;       // the key in hotkeys.json and the API, compared exactly
  std::string_view label;      // what the page, the Keys card and the tray show
  std::string_view trayLabel;  // the tray item's text, where it has one
  Held held = Held::kAlways;
  bool repeats = false;  // its keys act again while held (no MOD_NOREPEAT)
};

// In enumeration order.
inline constexpr std::array<CommandRow, 19> kCommands = {{
    {Command::kToggleFullScreen, "toggleFullScreen", "Fill the screen", "Fill the screen"},
    {Command::kToggleFullWidth, "toggleFullWidth", "Fill the screen's width", "Fill the screen's width"},
    {Command::kRestore, "restore", "Put the window back", "Put the window back"},
    {Command::kZoomIn, "zoomIn", "Zoom in", ""},
    {Command::kZoomOut, "zoomOut", "Zoom out", ""},
    {Command::kZoomReset, "zoomReset", "Reset zoom", ""},
    {Command::kCycleFilter, "cycleFilter", "Next colour filter", "Next colour filter"},
    {Command::kSpeakUnderCursor, "speakUnderCursor", "Speak what is under the pointer",
     "Speak what is under the pointer"},
    {Command::kToggleLowVisionProfile, "toggleLowVisionProfile", "Switch between the low-vision and studio profiles",
     "Low-vision profile"},
    {Command::kOpenControlPage, "openControlPage", "Open Vistrel Controls", "Open Vistrel Controls..."},
    {Command::kQuit, "quit", "Quit Vistrel", "Quit Vistrel"},
    {Command::kPanLeft, "panLeft", "Move the magnified view left", "", Held::kDuringOpticalStage, true},
    {Command::kPanRight, "panRight", "Move the magnified view right", "", Held::kDuringOpticalStage, true},
    {Command::kPanUp, "panUp", "Move the magnified view up", "", Held::kDuringOpticalStage, true},
    {Command::kPanDown, "panDown", "Move the magnified view down", "", Held::kDuringOpticalStage, true},
    {Command::kReadTextUnderPointer, "readTextUnderPointer", "Read the text under the pointer",
     "Read the text under the pointer"},
    {Command::kReadSelection, "readSelection", "Read the selected text", "Read the selected text"},
    {Command::kStopReading, "stopReading", "Stop reading", "Stop reading"},
    {Command::kCheckThisPc, "checkThisPc", "Check this PC", "Check this PC"},
}};

constexpr const CommandRow& commandRow(Command command) {
  for (const CommandRow& row : kCommands) {
    if (row.command == command) return row;
  }
  return kCommands.front();  // not reached: every command has a row
}
std::optional<Command> commandNamed(std::string_view name);

// The default keys, in registration order, each with the hotkey identifier
// it has always had.
struct HotkeyRow {
  std::int32_t id;
  std::uint32_t modifiers;  // MOD_NOREPEAT is added unless the command repeats
  std::uint32_t key;
  Command command;
  // A key people cannot change or clear, held only during an optical stage
  // whatever its command's other keys do, and not in hotkeys.json: Esc,
  // which the tray's "Exit Zoom" promises in the magnified view.
  bool fixed = false;
};

inline constexpr std::array<HotkeyRow, 19> kHotkeys = {{
    {9, 0, VK_ESCAPE, Command::kRestore, true},
    {1, MOD_CONTROL, VK_OEM_3, Command::kToggleFullScreen},
    {2, MOD_ALT, VK_OEM_3, Command::kToggleFullScreen},
    {3, MOD_CONTROL | MOD_SHIFT, VK_OEM_3, Command::kToggleFullWidth},
    {10, 0, VK_F3, Command::kToggleFullScreen},
    {11, MOD_SHIFT, VK_F3, Command::kToggleFullWidth},
    {4, MOD_CONTROL, VK_OEM_PLUS, Command::kZoomIn},
    {5, MOD_CONTROL, VK_OEM_MINUS, Command::kZoomOut},
    {6, MOD_CONTROL, 0x30, Command::kZoomReset},
    {7, MOD_CONTROL | MOD_SHIFT, 0x49, Command::kCycleFilter},
    {8, MOD_CONTROL | MOD_SHIFT, 0x53, Command::kSpeakUnderCursor},
    {12, MOD_CONTROL | MOD_ALT, VK_LEFT, Command::kPanLeft},
    {13, MOD_CONTROL | MOD_ALT, VK_RIGHT, Command::kPanRight},
    {14, MOD_CONTROL | MOD_ALT, VK_UP, Command::kPanUp},
    {15, MOD_CONTROL | MOD_ALT, VK_DOWN, Command::kPanDown},
    // Of the set that leaves applications alone (Ctrl+Alt with a function
    // key), beside Ctrl+Alt+F9: the page is then one key away wherever the
    // focus is.
    {16, MOD_CONTROL | MOD_ALT, VK_F10, Command::kOpenControlPage},
    // Reading, of the same set: F11 beside the page's F10, with Shift for
    // the selection as Shift widens the stage; stopping on F2, which no
    // other command is near, so it is not hit for another.
    {17, MOD_CONTROL | MOD_ALT, VK_F11, Command::kReadTextUnderPointer},
    {18, MOD_CONTROL | MOD_ALT | MOD_SHIFT, VK_F11, Command::kReadSelection},
    {19, MOD_CONTROL | MOD_ALT, VK_F2, Command::kStopReading},
}};

inline constexpr const HotkeyRow& kEscHotkey = kHotkeys.front();
static_assert(kEscHotkey.key == VK_ESCAPE && kEscHotkey.fixed);
inline constexpr std::int32_t kEscHotkeyId = kEscHotkey.id;

// The tray menu's submenus, one item for each choice of a setting, the
// choice in force checked.
enum class TraySubmenu { kNone, kFilter, kEngine };

// The tray menu's items in menu order: a command's item, a submenu, or a
// separator.
struct TrayMenuRow {
  std::uintptr_t id;  // 0 for separators and submenus
  std::optional<Command> command;
  TraySubmenu submenu = TraySubmenu::kNone;
  std::string_view label = {};  // a submenu's
};

inline constexpr std::array<TrayMenuRow, 16> kTrayMenu = {{
    {1001, Command::kOpenControlPage},
    {0, std::nullopt},
    {1002, Command::kToggleFullScreen},
    {1003, Command::kToggleFullWidth},
    {1007, Command::kRestore},
    {1006, Command::kSpeakUnderCursor},
    {1009, Command::kReadTextUnderPointer},
    {1010, Command::kReadSelection},
    {1011, Command::kStopReading},
    {0, std::nullopt},
    {0, std::nullopt, TraySubmenu::kFilter, "Colour filter"},
    {0, std::nullopt, TraySubmenu::kEngine, "Engine"},
    {1004, Command::kToggleLowVisionProfile},
    {0, std::nullopt},
    {1012, Command::kCheckThisPc},
    {1008, Command::kQuit},
}};
// The filter submenu starts with the command that steps through them.
inline constexpr std::uintptr_t kCycleFilterMenuId = 1005;
// A submenu's choice N (in the order of the stored names) has this plus N.
inline constexpr std::uintptr_t kFilterMenuIds = 1101;
inline constexpr std::uintptr_t kEngineMenuIds = 1111;

struct ActionRow {
  std::string_view name;  // compared exactly
  Command command;
};

// The control API's actions that are commands; the setting actions take a
// value and are named in the settings files' rows (src/core/settings_fields.h).
inline constexpr std::array<ActionRow, 11> kActions = {{
    {"toggleFull", Command::kToggleFullScreen},
    {"toggleWidth", Command::kToggleFullWidth},
    {"restore", Command::kRestore},
    {"zoomIn", Command::kZoomIn},
    {"zoomOut", Command::kZoomOut},
    {"zoomReset", Command::kZoomReset},
    {"speakCursor", Command::kSpeakUnderCursor},
    {"readText", Command::kReadTextUnderPointer},
    {"readSelection", Command::kReadSelection},
    {"stopReading", Command::kStopReading},
    {"checkThisPc", Command::kCheckThisPc},
}};

// One thing to do, as the runner takes it: a command, or a setting and its
// value ("on" / "off" for the switches, a name for engine, filter and
// wheelZoom, "0.25" / "0.5" / "1" for zoomStep, a whole number for
// voiceRate (-10 to 10) and voiceVolume (0 to 100), an installed voice's
// name for voiceName, "" for the default voice).
struct Action {
  std::optional<Command> command;
  std::optional<Setting> setting;
  std::string value;
};

// What a menu item's identifier (WM_COMMAND's low word) asks for: its
// command, or the setting its submenu sets; nothing for anything else.
std::optional<Action> actionForMenuItem(std::uintptr_t id);
// The action an API name asks for (kActions, then the settings files'
// setting actions); nothing for an unknown name.
std::optional<Action> actionNamed(std::string_view name, std::string value);

}  // namespace vistrel
