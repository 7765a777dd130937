// The simulated full-screen magnifier.
#include "src/os/sim/sim_magnifier.h"

namespace vistrel {

// Plays a full-screen magnifier from one View of state, guarded by the scene's mutex, which the
// public methods take. A Mag call logs itself before any check, so refused calls show in the log
// too. Setting or reading the transform or the colour effect then goes through
// magnifierCallAllowed, so MagInitialize must have succeeded first, on the same thread. Accepted
// settings are stored and counted, and the getters hand them back.
SimMagnifier::SimMagnifier(SimScene& scene) : s_(scene) {
  for (int i = 0; i < 5; ++i) magnifier_.effect.Transform[i][i] = 1.0f;
}

bool SimMagnifier::MagInitialize() {
  MutexLock lock(s_.mutex);
  s_.logCall("MagInitialize");
  ++magnifier_.initializeCalls;
  // A refusal here still counts as a call, but leaves an earlier successful initialisation and its
  // thread as they were.
  if (!magnifierAvailable_) return false;
  magnifier_.initialized = true;
  // The last successful call decides the owner: initialising again from a second thread makes the
  // first thread's calls the refused ones.
  magnifierThread_ = std::this_thread::get_id();
  return true;
}

bool SimMagnifier::MagUninitialize() {
  MutexLock lock(s_.mutex);
  s_.logCall("MagUninitialize");
  ++magnifier_.uninitializeCalls;
  // A second call in a row returns false. Factor, offsets and effect keep their values, and the
  // calling thread is not checked.
  bool was = magnifier_.initialized;
  magnifier_.initialized = false;
  return was;
}

bool SimMagnifier::MagSetFullscreenTransform(float factor, std::int32_t xOffset, std::int32_t yOffset) {
  MutexLock lock(s_.mutex);
  s_.logCall("MagSetFullscreenTransform", factor, xOffset, yOffset);
  // The thread check runs first, so a call from the wrong thread is counted as such even while
  // transforms are refused. Refused calls add neither a count nor a time.
  if (!magnifierCallAllowed() || transformRefused_) return false;
  ++magnifier_.transformCalls;
  transformTimes_.push_back(std::chrono::steady_clock::now());
  if (transformTimes_.size() > SimScene::kMaxLogEntries) transformTimes_.pop_front();
  magnifier_.factor = factor;
  magnifier_.x = xOffset;
  magnifier_.y = yOffset;
  return true;
}

bool SimMagnifier::MagSetFullscreenColorEffect(const magColorEffect& effect) {
  MutexLock lock(s_.mutex);
  // Formatting 25 floats is only worth it when the log keeps them.
  if (s_.logging) {
    std::string values;
    for (int r = 0; r < 5; ++r) {
      for (int c = 0; c < 5; ++c) values += (values.empty() ? "" : " ") + shortestFloat(effect.Transform[r][c]);
    }
    s_.logCall("MagSetFullscreenColorEffect", values);
  }
  if (!magnifierCallAllowed()) return false;
  ++magnifier_.colorEffectCalls;
  magnifier_.effect = effect;
  return true;
}

bool SimMagnifier::MagGetFullscreenTransform(float* factor, std::int32_t* xOffset, std::int32_t* yOffset) {
  MutexLock lock(s_.mutex);
  s_.logCall("MagGetFullscreenTransform");
  if (!magnifierCallAllowed()) return false;
  *factor = magnifier_.factor;
  *xOffset = magnifier_.x;
  *yOffset = magnifier_.y;
  return true;
}

bool SimMagnifier::MagGetFullscreenColorEffect(magColorEffect* effect) {
  MutexLock lock(s_.mutex);
  s_.logCall("MagGetFullscreenColorEffect");
  if (!magnifierCallAllowed()) return false;
  *effect = magnifier_.effect;
  return true;
}

// Needs the mutex held. A call before initialisation is refused without counting as a wrong-thread
// call.
bool SimMagnifier::magnifierCallAllowed() {
  if (!magnifier_.initialized) return false;
  // The full-screen magnifier refuses calls from other threads than the one
  // that initialised it.
  if (std::this_thread::get_id() != magnifierThread_) {
    ++magnifier_.wrongThreadCalls;
    return false;
  }
  return true;
}

// Returns a copy, so the caller can read it without the lock while other threads go on changing
// the original.
SimMagnifier::View SimMagnifier::magnifier() {
  MutexLock lock(s_.mutex);
  return magnifier_;
}

std::vector<std::chrono::steady_clock::time_point> SimMagnifier::transformTimes() {
  MutexLock lock(s_.mutex);
  return {transformTimes_.begin(), transformTimes_.end()};
}

void SimMagnifier::setTransformRefused(bool refused) {
  MutexLock lock(s_.mutex);
  transformRefused_ = refused;
}

void SimMagnifier::setMagnifierAvailable(bool available) {
  MutexLock lock(s_.mutex);
  magnifierAvailable_ = available;
}

}  // namespace vistrel
