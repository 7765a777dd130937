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

magColorEffect colorMatrixFor(const FilterChoice& filter) {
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
  switch (filter.value()) {
    case Filter::kSmartInvert: return fromRows(kSmartInvert);
    case Filter::kYellowOnBlack: return fromRows(kYellowOnBlack);
    case Filter::kAmberNight: return fromRows(kAmberNight);
    case Filter::kGrayscale: return fromRows(kGrayscale);
    case Filter::kNormal:
    case Filter::kUnknown: break;
  }
  return fromRows(kIdentity);
}

Filter nextFilter(const FilterChoice& current) {
  switch (current.value()) {
    case Filter::kNormal: return Filter::kSmartInvert;
    case Filter::kSmartInvert: return Filter::kYellowOnBlack;
    case Filter::kYellowOnBlack: return Filter::kAmberNight;
    case Filter::kAmberNight: return Filter::kGrayscale;
    case Filter::kGrayscale:
    case Filter::kUnknown: break;
  }
  return Filter::kNormal;
}

}  // namespace vistrel
