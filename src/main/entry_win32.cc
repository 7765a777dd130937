// The Windows entry point: a GUI-subsystem program with a wide command line.
#include <windows.h>

#include <string>
#include <vector>

#include "src/main/vistrel_main.h"
#include "src/os/win32/win32_os.h"
#include "src/os/win32/win32_system.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(vistrel::win32::toUtf8(argv[i]));
  std::string program = argc > 0 ? vistrel::win32::toUtf8(argv[0]) : std::string("vistrel.exe");
  return vistrel::vistrelMain(vistrel::win32Os(), program, args);
}
