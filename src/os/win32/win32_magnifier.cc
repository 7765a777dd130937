// The Magnifier on Windows: magnification.dll, which a Windows without the
// magnifier lacks; each call then fails and the magnifier is simply not ready.
#include <windows.h>
// After windows.h, which it needs.
#include <magnification.h>

#include "src/os/win32/win32_calls.h"
#include "src/os/win32/win32_os.h"

namespace vistrel {
namespace {

using win32::procedure;
using win32::SystemDll;

class Win32Magnifier final : public Magnifier {
 public:
  bool MagInitialize() override {
    static const auto fn = procedure<BOOL(WINAPI*)()>(SystemDll::kMagnification, "MagInitialize");
    return fn && fn();  // no magnification.dll: the magnifier is simply not ready
  }

  bool MagUninitialize() override {
    static const auto fn = procedure<BOOL(WINAPI*)()>(SystemDll::kMagnification, "MagUninitialize");
    return fn && fn();
  }

  bool MagSetFullscreenTransform(float factor, std::int32_t xOffset, std::int32_t yOffset) override {
    static const auto fn =
        procedure<BOOL(WINAPI*)(float, int, int)>(SystemDll::kMagnification, "MagSetFullscreenTransform");
    return fn && fn(factor, xOffset, yOffset);
  }

  bool MagSetFullscreenColorEffect(const magColorEffect& effect) override {
    static const auto fn =
        procedure<BOOL(WINAPI*)(MAGCOLOREFFECT*)>(SystemDll::kMagnification, "MagSetFullscreenColorEffect");
    return fn && fn(const_cast<MAGCOLOREFFECT*>(reinterpret_cast<const MAGCOLOREFFECT*>(&effect)));
  }

  bool MagGetFullscreenTransform(float* factor, std::int32_t* xOffset, std::int32_t* yOffset) override {
    static const auto fn =
        procedure<BOOL(WINAPI*)(float*, int*, int*)>(SystemDll::kMagnification, "MagGetFullscreenTransform");
    int x = 0, y = 0;
    if (!fn || !fn(factor, &x, &y)) return false;
    *xOffset = x;
    *yOffset = y;
    return true;
  }

  bool MagGetFullscreenColorEffect(magColorEffect* effect) override {
    static const auto fn =
        procedure<BOOL(WINAPI*)(MAGCOLOREFFECT*)>(SystemDll::kMagnification, "MagGetFullscreenColorEffect");
    return fn && fn(reinterpret_cast<MAGCOLOREFFECT*>(effect));
  }
};

}  // namespace

Magnifier& win32Magnifier() {
  static Win32Magnifier instance;
  return instance;
}

}  // namespace vistrel
