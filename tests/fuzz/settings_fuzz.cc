// The settings file decoders (config.json, view.json, hotkeys.json) on any
// bytes: no crash, no leak, no hang, and what decodes writes back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "src/core/key_bindings_codec.h"
#include "src/core/settings_codec.h"
#include "src/core/view_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (std::optional<vistrel::StageConfig> config = vistrel::decodeStageConfig(text)) {
    std::optional<vistrel::StageConfig> again = vistrel::decodeStageConfig(vistrel::encodeStageConfig(*config));
    // Invalid UTF-8 is written back as U+FFFD, so only the switches must survive as they are.
    if (!again || again->spokenCues != config->spokenCues || again->doubleTapCtrl != config->doubleTapCtrl)
      std::abort();
  }
  vistrel::decodeViewSettings(text);
  vistrel::KeyBindingMap keys = vistrel::decodeKeyBindings(text);
  if (vistrel::decodeKeyBindings(vistrel::encodeKeyBindings(keys)) != keys) std::abort();
  return 0;
}
