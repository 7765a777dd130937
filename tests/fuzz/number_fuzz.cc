// The JSON number formatter against std::to_chars(double, fixed), whose text
// it must write byte for byte, on any eight bytes taken as a double; and the
// reader, which must read that text back as the same double (in the normal
// range) or 0 (below it).
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "src/json/json_reader.h"
#include "src/json/json_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size != sizeof(double)) return 0;
  double value;
  std::memcpy(&value, data, sizeof value);
  if (!std::isfinite(value)) return 0;
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string text = vistrel::formatJsonNumber(value);
  if (text != std::string(buffer, result.ptr)) std::abort();
  std::optional<vistrel::JsonValue> read = vistrel::parseWholeJson(text);
  if (!read) std::abort();
  double expected = value != 0 && std::fabs(value) < DBL_MIN ? 0 : value;
  if (std::memcmp(&read->number, &expected, sizeof expected) != 0) std::abort();
  return 0;
}
