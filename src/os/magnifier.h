// The full-screen magnifier (magnification.dll).
//
// Thread affinity: the magnifier accepts calls only from the thread that
// called MagInitialize, and that thread calls MagUninitialize last. In this
// program that is the view thread (src/app/view/view.h), for the program's life.
// Every call returns false when the magnifier is missing or refuses it; a
// refused transform leaves the screen as it was.
#pragma once

#include <cstdint>

#include "src/base/win_types.h"

namespace vistrel {

class Magnifier {
 public:
  virtual ~Magnifier() = default;

  virtual bool MagInitialize() = 0;
  virtual bool MagUninitialize() = 0;
  virtual bool MagSetFullscreenTransform(float factor, std::int32_t xOffset, std::int32_t yOffset) = 0;
  virtual bool MagSetFullscreenColorEffect(const magColorEffect& effect) = 0;
  // What the screen shows now ("MagGetFullscreenTransform",
  // "MagGetFullscreenColorEffect"): the check reads back what it pushed.
  virtual bool MagGetFullscreenTransform(float* factor, std::int32_t* xOffset, std::int32_t* yOffset) = 0;
  virtual bool MagGetFullscreenColorEffect(magColorEffect* effect) = 0;
};

}  // namespace vistrel
