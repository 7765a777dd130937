/*
 * Gathers the Windows version, the DPI awareness, the monitors and the free disk space into one
 * MachineFacts. machineFacts runs the steps in turn: readVersion and the monitor callback write
 * through pointers into the record, while dpiAwareness returns its text. A failed version, monitor
 * DPI or disk query leaves its field as the record initialised it, and no error is reported.
 */
#include "src/os/win32/win32_machine_facts.h"

#include <windows.h>

#include "src/os/win32/win32_calls.h"
#include "src/os/win32/win32_system.h"

namespace vistrel::win32 {
namespace {

// GetVersionExW answers as the manifest allows, RtlGetVersion as Windows
// is ("RtlGetVersion function": it returns STATUS_SUCCESS).
void readVersion(MachineFacts* facts) {
  using Fn = LONG(WINAPI*)(OSVERSIONINFOW*);
  static const auto fn = procedure<Fn>(SystemDll::kNtdll, "RtlGetVersion");
  OSVERSIONINFOW info{};
  // The size must be set before the call: it tells the system which version structure it is
  // filling.
  info.dwOSVersionInfoSize = sizeof info;
  if (!fn || fn(&info) != 0) return;
  facts->major = info.dwMajorVersion;
  facts->minor = info.dwMinorVersion;
  facts->build = info.dwBuildNumber;
}

// GetThreadDpiAwarenessContext and AreDpiAwarenessContextsEqual (Windows 10
// 1607 and later), else IsProcessDPIAware.
std::string dpiAwareness() {
  using Context = HANDLE;  // DPI_AWARENESS_CONTEXT
  static const auto current = procedure<Context(WINAPI*)()>(SystemDll::kUser32, "GetThreadDpiAwarenessContext");
  static const auto equal =
      procedure<BOOL(WINAPI*)(Context, Context)>(SystemDll::kUser32, "AreDpiAwarenessContextsEqual");
  if (current && equal) {
    Context context = current();
    // The documented pseudo-handles ("DPI_AWARENESS_CONTEXT handle").
    struct Known {
      LONG_PTR value;
      const char* name;
    };
    for (const Known& known : {Known{-4, "per-monitor v2"}, Known{-3, "per-monitor"}, Known{-2, "system"},
                               Known{-1, "unaware"}, Known{-5, "unaware (GDI scaled)"}}) {
      // A returned context need not have the numeric value of its pseudo-handle, so equality is
      // asked of the system, not tested with ==.
      if (equal(context, reinterpret_cast<Context>(known.value))) return known.name;
    }
    return "";
  }
  // This yes-or-no answer cannot tell per-monitor awareness from system awareness.
  return ::IsProcessDPIAware() ? "system" : "unaware";
}

// Runs once per monitor inside EnumDisplayMonitors, which returns only after the last call, so
// data may point into the caller's local record. Returning TRUE keeps the enumeration going, even
// past a monitor whose details cannot be read.
BOOL CALLBACK addMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  auto* monitors = reinterpret_cast<std::vector<MonitorFacts>*>(data);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!::GetMonitorInfoW(monitor, &info)) return TRUE;
  MonitorFacts facts;
  facts.bounds = rect{info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right, info.rcMonitor.bottom};
  facts.workArea = rect{info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
  facts.primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
  // GetDpiForMonitor (shcore, Windows 8.1 and later), MDT_EFFECTIVE_DPI.
  using Fn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  static const auto dpiFor = procedure<Fn>(SystemDll::kShcore, "GetDpiForMonitor");
  UINT x = 0, y = 0;
  if (dpiFor && SUCCEEDED(dpiFor(monitor, 0, &x, &y))) facts.dpi = x;
  monitors->push_back(facts);
  return TRUE;
}

}  // namespace

MachineFacts machineFacts(const std::string& folder) {
  MachineFacts facts;
  readVersion(&facts);
  facts.dpiAwareness = dpiAwareness();
  ::EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&facts.monitors));
  ULARGE_INTEGER available{};
  // The first out value is what the calling user may still use, which a disk quota can make
  // smaller than the volume's free space.
  if (::GetDiskFreeSpaceExW(toWide(folder).c_str(), &available, nullptr, nullptr)) {
    facts.freeBytes = available.QuadPart;
  }
  return facts;
}

}  // namespace vistrel::win32
