// The simulated full-screen magnifier: what it shows, and every call it
// refused for coming from another thread than the one that initialised it.
#pragma once

#include <chrono>
#include <deque>
#include <thread>
#include <vector>

#include "src/os/magnifier.h"
#include "src/os/sim/sim_scene.h"

namespace vistrel {

class SimMagnifier final : public Magnifier {
 public:
  explicit SimMagnifier(SimScene& scene);

  void setMagnifierAvailable(bool available);
  // Another full-screen magnifier holds the screen (Windows' Magnifier, a
  // screen reader's): MagInitialize and the colour effect still succeed and
  // only MagSetFullscreenTransform fails, which returns FALSE on any failure
  // (MagSetFullscreenTransform, "Return value").
  void setTransformRefused(bool refused);

  struct View {
    bool initialized = false;
    int initializeCalls = 0;
    int uninitializeCalls = 0;
    float factor = 1.0f;
    std::int32_t x = 0;
    std::int32_t y = 0;
    magColorEffect effect;  // identity until set
    int transformCalls = 0;
    int colorEffectCalls = 0;
    int wrongThreadCalls = 0;  // calls refused for coming from another thread
  };
  View magnifier();
  // When each accepted MagSetFullscreenTransform arrived, oldest first (the
  // last SimScene::kMaxLogEntries).
  std::vector<std::chrono::steady_clock::time_point> transformTimes();

  bool MagInitialize() override;
  bool MagUninitialize() override;
  bool MagSetFullscreenTransform(float factor, std::int32_t xOffset, std::int32_t yOffset) override;
  bool MagSetFullscreenColorEffect(const magColorEffect& effect) override;
  bool MagGetFullscreenTransform(float* factor, std::int32_t* xOffset, std::int32_t* yOffset) override;
  bool MagGetFullscreenColorEffect(magColorEffect* effect) override;

 private:
  bool magnifierCallAllowed() REQUIRES(s_.mutex);

  SimScene& s_;
  bool magnifierAvailable_ GUARDED_BY(s_.mutex) = true;
  bool transformRefused_ GUARDED_BY(s_.mutex) = false;
  std::thread::id magnifierThread_ GUARDED_BY(s_.mutex);
  View magnifier_ GUARDED_BY(s_.mutex);
  std::deque<std::chrono::steady_clock::time_point> transformTimes_ GUARDED_BY(s_.mutex);
};

}  // namespace vistrel
