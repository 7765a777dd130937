// The status reply of the control API (GET /api/status) and the report
// (-status), as values and their encoding. Pure.
#pragma once

#include <string>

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
  friend bool operator==(const StatusInputs&, const StatusInputs&) = default;
};

// The status object, compact, followed by one line feed.
std::string encodeStatus(const StatusInputs& status);

}  // namespace vistrel
