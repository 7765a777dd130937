#include "src/core/filters.h"

#include <gtest/gtest.h>

#include <vector>

namespace vistrel {
namespace {

std::vector<float> flat(const magColorEffect& m) { return {&m.Transform[0][0], &m.Transform[0][0] + 25}; }

TEST(ColorMatrixFor, HoldsTheFiveFilters) {
  // clang-format off
  EXPECT_EQ(flat(colorMatrixFor("normal")), (std::vector<float>{
      1, 0, 0, 0, 0,
      0, 1, 0, 0, 0,
      0, 0, 1, 0, 0,
      0, 0, 0, 1, 0,
      0, 0, 0, 0, 1}));
  EXPECT_EQ(flat(colorMatrixFor("smartInvert")), (std::vector<float>{
      -1,  0,  0, 0, 0,
       0, -1,  0, 0, 0,
       0,  0, -1, 0, 0,
       0,  0,  0, 1, 0,
       1,  1,  1, 0, 1}));
  EXPECT_EQ(flat(colorMatrixFor("yellowOnBlack")), (std::vector<float>{
      -0.3f,  -0.3f,  0, 0, 0,
      -0.59f, -0.59f, 0, 0, 0,
      -0.11f, -0.11f, 0, 0, 0,
       0,      0,     0, 1, 0,
       1,      0.94f, 0, 0, 1}));
  EXPECT_EQ(flat(colorMatrixFor("amberNight")), (std::vector<float>{
      -0.3f,  -0.18f, 0, 0, 0,
      -0.59f, -0.36f, 0, 0, 0,
      -0.11f, -0.07f, 0, 0, 0,
       0,      0,     0, 1, 0,
       1,      0.62f, 0, 0, 1}));
  EXPECT_EQ(flat(colorMatrixFor("grayscale")), (std::vector<float>{
      0.3f,  0.3f,  0.3f,  0, 0,
      0.59f, 0.59f, 0.59f, 0, 0,
      0.11f, 0.11f, 0.11f, 0, 0,
      0,     0,     0,     1, 0,
      0,     0,     0,     0, 1}));
  // clang-format on
  for (const char* unknown : {"", "Grayscale", "sepia"}) {
    EXPECT_EQ(colorMatrixFor(unknown), colorMatrixFor("normal")) << unknown;
  }
}

}  // namespace
}  // namespace vistrel
