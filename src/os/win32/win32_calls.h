// What the Win32 interfaces share: handles between the program's integers
// and Windows' pointers, and the look-up of each procedure at its call site.
#pragma once

#include <windows.h>

#include <cstdint>
#include <type_traits>

#include "src/os/win32/win32_procs.h"

namespace vistrel::win32 {

// Windows' pointer type for one of the program's handles (or for a plain
// integer Windows passes as a handle).
template <typename T, typename Handle>
T handleOf(Handle value) {
  return reinterpret_cast<T>(static_cast<std::uintptr_t>(value));
}

// A Windows handle's bits, which become the program's handle type it is
// returned or stored as (or a plain integer): the kind is the declared
// type's, never guessed.
struct HandleBits {
  std::uintptr_t bits;
  template <typename Handle>
  requires std::is_enum_v<Handle>
  constexpr operator Handle() const { return Handle{bits}; }
  constexpr operator std::uintptr_t() const { return bits; }
};

inline HandleBits valueOf(const void* handle) { return HandleBits{reinterpret_cast<std::uintptr_t>(handle)}; }

}  // namespace vistrel::win32

// Resolves the procedure of that name once, at the first call of the method
// that names it (win32_procs.h), typed as the Windows header declares it.
#define VISTREL_PROC(dll, name) \
  static const auto fn = ::vistrel::win32::procedure<decltype(&::name)>(::vistrel::win32::SystemDll::dll, #name)
#define VISTREL_PROC_AS(var, dll, name) \
  static const auto var = ::vistrel::win32::procedure<decltype(&::name)>(::vistrel::win32::SystemDll::dll, #name)
