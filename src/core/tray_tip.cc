#include "src/core/tray_tip.h"

namespace vistrel {
namespace {

constexpr std::string_view kCutMark = "...";

// The text whole if it fits in `room`, or else as many whole words as fit
// with the mark after them.
std::string cutAtWord(std::string_view text, std::size_t room) {
  if (text.size() <= room) return std::string(text);
  if (room < kCutMark.size()) return "";
  std::string_view kept = text.substr(0, room - kCutMark.size() + 1);
  std::size_t space = kept.rfind(' ');
  kept = space == std::string_view::npos ? kept.substr(0, kept.size() - 1) : kept.substr(0, space);
  while (!kept.empty() && (kept.back() == ' ' || kept.back() == ',' || kept.back() == ':')) kept.remove_suffix(1);
  return std::string(kept) + std::string(kCutMark);
}

}  // namespace

std::string trayTipText(std::string_view stage, std::string_view problem, std::size_t room) {
  std::string tip = cutAtWord(stage, room);
  if (problem.empty() || tip.size() + 1 + kCutMark.size() >= room) return tip;
  return tip + " " + cutAtWord(problem, room - tip.size() - 1);
}

}  // namespace vistrel
