/*
 * Turns a SystemDll value and a procedure name into an address. lookupProcedure asks systemModule
 * for the DLL's handle, which is loaded on the first request and kept in a static. Nothing here
 * frees a module, so addresses handed out stay usable.
 */
#include "src/os/win32/win32_procs.h"

namespace vistrel::win32 {
namespace {

HMODULE loadFromSystemDirectory(const wchar_t* name) {
  // With this flag alone the search covers only System32. For a DLL already in the process, such
  // as ntdll, the call returns the loaded module.
  return ::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace

HMODULE systemModule(SystemDll dll) {
  // Function-local statics: initialised once, safely, by whichever thread
  // gets there first.
  switch (dll) {
    // Each case has its own static, so asking for kShcore loads shcore.dll and no other entry of
    // the switch. A failed load is kept as well: later requests get the same nullptr without
    // another try.
    case SystemDll::kKernel32: {
      static const HMODULE module = loadFromSystemDirectory(L"kernel32.dll");
      return module;
    }
    case SystemDll::kUser32: {
      static const HMODULE module = loadFromSystemDirectory(L"user32.dll");
      return module;
    }
    case SystemDll::kShell32: {
      static const HMODULE module = loadFromSystemDirectory(L"shell32.dll");
      return module;
    }
    case SystemDll::kOle32: {
      static const HMODULE module = loadFromSystemDirectory(L"ole32.dll");
      return module;
    }
    case SystemDll::kOleacc: {
      static const HMODULE module = loadFromSystemDirectory(L"oleacc.dll");
      return module;
    }
    case SystemDll::kOleaut32: {
      static const HMODULE module = loadFromSystemDirectory(L"oleaut32.dll");
      return module;
    }
    case SystemDll::kWinmm: {
      static const HMODULE module = loadFromSystemDirectory(L"winmm.dll");
      return module;
    }
    case SystemDll::kDwmapi: {
      static const HMODULE module = loadFromSystemDirectory(L"dwmapi.dll");
      return module;
    }
    case SystemDll::kNtdll: {
      static const HMODULE module = loadFromSystemDirectory(L"ntdll.dll");
      return module;
    }
    case SystemDll::kShcore: {
      static const HMODULE module = loadFromSystemDirectory(L"shcore.dll");
      return module;
    }
    case SystemDll::kMagnification: {
      static const HMODULE module = loadFromSystemDirectory(L"magnification.dll");
      return module;
    }
  }
  // Reached only by a value outside the enumerators.
  return nullptr;
}

FARPROC lookupProcedure(SystemDll dll, const char* name) {
  HMODULE module = systemModule(dll);
  return module ? ::GetProcAddress(module, name) : nullptr;
}

}  // namespace vistrel::win32
