// Key combinations in the readable form people write and the page shows:
// "Ctrl+Shift+S", "F3", "Alt+`". Modifiers come first in the order Ctrl,
// Alt, Shift, Win; names are matched without regard to letter case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vistrel {

struct KeyCombo {
  std::uint32_t modifiers = 0;  // MOD_CONTROL | MOD_ALT | MOD_SHIFT | MOD_WIN
  std::uint32_t key = 0;        // a virtual-key code
  friend bool operator==(const KeyCombo&, const KeyCombo&) = default;
};

// Nothing for an unknown key name, a repeated or unknown modifier, no key,
// or Esc (held only during an optical stage, by its own rule).
std::optional<KeyCombo> parseKeyCombo(std::string_view text);

// The canonical readable form.
std::string formatKeyCombo(const KeyCombo& combo);
// Whether the layout decides what the key types (the VK_OEM_ keys): its
// readable name is what the key types on a US layout.
bool isLayoutKey(std::uint32_t key);
// The combination as the person's keyboard shows it, for reading only (the
// page, the tray, the log): the readable form, with a layout key named
// layoutName (the layout's own name for it) where that is not empty.
std::string shownKeyCombo(const KeyCombo& combo, std::string_view layoutName);

}  // namespace vistrel
