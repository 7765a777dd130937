// Procedures that a supported Windows may lack, or that an idle program
// should not load (the magnifier, the DPI context, winmm, the accessibility
// and COM libraries, the compositor's timing), looked up by name on first use; everything else is
// linked directly.
// Each DLL is loaded from the system directory only, never the current or
// the program's own directory, so a planted DLL of the same name is never
// used. A missing DLL or procedure yields nullptr; callers treat that as
// failure. Safe when several threads resolve the same procedure first.
#pragma once

#include <windows.h>

namespace vistrel::win32 {

enum class SystemDll {
  kKernel32,
  kUser32,
  kShell32,
  kMagnification,
  kWinmm,
  kOle32,
  kOleacc,
  kOleaut32,
  kDwmapi,
  kNtdll,
  kShcore,
};

// The module, loaded on first use, or nullptr when it cannot be loaded.
HMODULE systemModule(SystemDll dll);

// The procedure's address, or nullptr.
FARPROC lookupProcedure(SystemDll dll, const char* name);

// Resolves once per call site: `static const auto fn = procedure<Sig>(...)`
// makes the first call's lookup thread-safe through the static's guard.
template <typename Signature>
Signature procedure(SystemDll dll, const char* name) {
  return reinterpret_cast<Signature>(reinterpret_cast<void*>(lookupProcedure(dll, name)));
}

}  // namespace vistrel::win32
