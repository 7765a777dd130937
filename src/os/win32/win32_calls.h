// What the Win32 interfaces share: handles between the program's integers
// and Windows' pointers, and the look-up of each procedure at its call site.
#pragma once

#include <windows.h>

#include <cstdint>

#include "src/os/win32/win32_procs.h"

namespace vistrel::win32 {

template <typename T>
T handleOf(std::uintptr_t value) {
  return reinterpret_cast<T>(value);
}

inline std::uintptr_t valueOf(const void* handle) { return reinterpret_cast<std::uintptr_t>(handle); }

}  // namespace vistrel::win32

// Resolves the procedure of that name once, at the first call of the method
// that names it (win32_procs.h), typed as the Windows header declares it.
#define VISTREL_PROC(dll, name) \
  static const auto fn = ::vistrel::win32::procedure<decltype(&::name)>(::vistrel::win32::SystemDll::dll, #name)
#define VISTREL_PROC_AS(var, dll, name) \
  static const auto var = ::vistrel::win32::procedure<decltype(&::name)>(::vistrel::win32::SystemDll::dll, #name)
