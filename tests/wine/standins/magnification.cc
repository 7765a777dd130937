// A stand-in for magnification.dll, for the end-to-end tests under Wine
// (which ships none). Every call is appended to the file named by
// VISTREL_MAG_LOG with its arguments, the calling thread and a timestamp in
// microseconds. Like the real magnifier is reported to, it refuses calls
// from any thread other than the one that called MagInitialize, and logs
// them as refused. While C:\standins\magnifier-held exists it behaves as
// when another full-screen magnifier holds the screen: the transform fails
// (logged as HELD) and everything else still succeeds.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

std::mutex g_mutex;
DWORD g_owner = 0;
bool g_initialized = false;

long long microseconds() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart * 1000000 / frequency.QuadPart;
}

void logLine(const char* text) {
  char path[MAX_PATH];
  if (!GetEnvironmentVariableA("VISTREL_MAG_LOG", path, sizeof path)) return;
  FILE* file = std::fopen(path, "a");
  if (!file) return;
  std::fprintf(file, "%lld %lu %s\n", microseconds(), GetCurrentThreadId(), text);
  std::fclose(file);
}

struct ColorEffect {
  float transform[5][5];
};
// What was last pushed, read back as the real magnifier reads back its own.
float g_factor = 1.0f;
int g_x = 0;
int g_y = 0;
ColorEffect g_effect = {{{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 1, 0}, {0, 0, 0, 0, 1}}};

bool allowed(const char* call) {
  if (g_initialized && GetCurrentThreadId() == g_owner) return true;
  char line[256];
  std::snprintf(line, sizeof line, "REFUSED %s", call);
  logLine(line);
  return false;
}

}  // namespace

extern "C" {

__declspec(dllexport) BOOL WINAPI MagInitialize() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_initialized = true;
  g_owner = GetCurrentThreadId();
  logLine("MagInitialize");
  return TRUE;
}

__declspec(dllexport) BOOL WINAPI MagUninitialize() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!allowed("MagUninitialize")) return FALSE;
  g_initialized = false;
  logLine("MagUninitialize");
  return TRUE;
}

__declspec(dllexport) BOOL WINAPI MagSetFullscreenTransform(float factor, int x, int y) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!allowed("MagSetFullscreenTransform")) return FALSE;
  if (GetFileAttributesW(L"C:\\standins\\magnifier-held") != INVALID_FILE_ATTRIBUTES) {
    logLine("HELD MagSetFullscreenTransform");
    return FALSE;
  }
  char line[128];
  std::snprintf(line, sizeof line, "MagSetFullscreenTransform %.9g %d %d", factor, x, y);
  logLine(line);
  g_factor = factor;
  g_x = x;
  g_y = y;
  return TRUE;
}

__declspec(dllexport) BOOL WINAPI MagGetFullscreenTransform(float* factor, int* x, int* y) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!allowed("MagGetFullscreenTransform")) return FALSE;
  *factor = g_factor;
  *x = g_x;
  *y = g_y;
  return TRUE;
}

__declspec(dllexport) BOOL WINAPI MagSetFullscreenColorEffect(ColorEffect* effect) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!allowed("MagSetFullscreenColorEffect")) return FALSE;
  char line[1024] = "MagSetFullscreenColorEffect";
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 5; ++c) {
      std::size_t used = std::strlen(line);
      std::snprintf(line + used, sizeof line - used, " %.9g", effect->transform[r][c]);
    }
  }
  logLine(line);
  g_effect = *effect;
  return TRUE;
}

__declspec(dllexport) BOOL WINAPI MagGetFullscreenColorEffect(ColorEffect* effect) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!allowed("MagGetFullscreenColorEffect")) return FALSE;
  *effect = g_effect;
  return TRUE;
}

}  // extern "C"
