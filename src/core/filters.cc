#include "src/core/filters.h"

namespace vistrel {
namespace {

using Rows = float[5][5];

magColorEffect fromRows(const Rows& rows) {
  magColorEffect effect;
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 5; ++c) effect.Transform[r][c] = rows[r][c];
  }
  return effect;
}

}  // namespace

magColorEffect colorMatrixFor(std::string_view name) {
  // Rows: red, green, blue, alpha in and a constant 1; columns: red, green,
  // blue, alpha out and the constant.
  static const Rows kSmartInvert = {
      {-1, 0, 0, 0, 0}, {0, -1, 0, 0, 0}, {0, 0, -1, 0, 0}, {0, 0, 0, 1, 0}, {1, 1, 1, 0, 1}};
  static const Rows kYellowOnBlack = {{-0.3f, -0.3f, 0, 0, 0},
                                      {-0.59f, -0.59f, 0, 0, 0},
                                      {-0.11f, -0.11f, 0, 0, 0},
                                      {0, 0, 0, 1, 0},
                                      {1, 0.94f, 0, 0, 1}};
  static const Rows kAmberNight = {{-0.3f, -0.18f, 0, 0, 0},
                                   {-0.59f, -0.36f, 0, 0, 0},
                                   {-0.11f, -0.07f, 0, 0, 0},
                                   {0, 0, 0, 1, 0},
                                   {1, 0.62f, 0, 0, 1}};
  static const Rows kGrayscale = {{0.3f, 0.3f, 0.3f, 0, 0},
                                  {0.59f, 0.59f, 0.59f, 0, 0},
                                  {0.11f, 0.11f, 0.11f, 0, 0},
                                  {0, 0, 0, 1, 0},
                                  {0, 0, 0, 0, 1}};
  static const Rows kIdentity = {{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 1, 0}, {0, 0, 0, 0, 1}};
  if (name == "smartInvert") return fromRows(kSmartInvert);
  if (name == "yellowOnBlack") return fromRows(kYellowOnBlack);
  if (name == "amberNight") return fromRows(kAmberNight);
  if (name == "grayscale") return fromRows(kGrayscale);
  return fromRows(kIdentity);
}

std::string nextFilter(std::string_view current) {
  for (std::size_t i = 0; i < kFilterCycle.size(); ++i) {
    if (current == kFilterCycle[i]) return std::string(kFilterCycle[(i + 1) % kFilterCycle.size()]);
  }
  return std::string(kFilterCycle.front());
}

}  // namespace vistrel
