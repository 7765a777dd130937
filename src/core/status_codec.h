// The status reply of the control API (GET /api/status) and the report
// (-status), as values and their encoding. Pure.
#pragma once

#include <string>
#include <vector>

#include "src/core/stage_config.h"

namespace vistrel {

// What the status reply is made of.
struct StatusInputs {
  StageConfig config;
  double extraZoom = 0;
  FitChoice fitMode = FitMode::kFitScreen;
  std::string lastMessage;
  bool magActive = false;
  bool magReady = false;
  // Windows natively staged, by the mode they are staged in.
  int nativeFitScreen = 0;
  int nativeFitWidth = 0;
  // While the last "Check this PC" found a main feature unusable, what the
  // status line and the tray tip say of it; empty otherwise.
  std::string checkProblem;
  // The settings files whose last save failed (read-only, a full disk), by
  // name ("config.json"): what was changed holds for this run only.
  std::vector<std::string> unsavedSettings;
  friend bool operator==(const StatusInputs&, const StatusInputs&) = default;
};

// What is on stage, in one sentence: "Magnified to fill the screen, zoom
// 2.5 times, yellow on black filter.", "A window resized to fill the
// screen.", "Nothing on stage.". The page's status bar and the tray's tip
// show it.
std::string stageSentence(const StatusInputs& status);

// The status object, compact, followed by one line feed.
std::string encodeStatus(const StatusInputs& status);

}  // namespace vistrel
