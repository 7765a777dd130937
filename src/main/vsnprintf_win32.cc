// Boost.System writes the text of an error it has no message for with
// vsnprintf ("Unknown error (%d)", "%s"). In a C++ build that call is
// MinGW's own C99 formatter, and it brings MinGW's floating-point printing
// (about 20 KB) into the program for those two conversions alone. Nothing
// here formats numbers with printf (src/json/exact_decimal.h does that
// exactly), so the link (--wrap=__mingw_vsnprintf) hands the call to the C
// runtime's formatter, which writes %d and %s alike.
#include <cstdarg>
#include <cstddef>

extern "C" int __ms_vsnprintf(char* buffer, std::size_t size, const char* format, va_list arguments);

extern "C" int __wrap___mingw_vsnprintf(char* buffer, std::size_t size, const char* format, va_list arguments) {
  return __ms_vsnprintf(buffer, size, format, arguments);
}
