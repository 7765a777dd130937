// The five interfaces on Windows. Each lives for the whole process.
#pragma once

#include "src/os/os.h"

namespace vistrel {

Desktop& win32Desktop();
Shell& win32Shell();
Magnifier& win32Magnifier();
Clock& win32Clock();
System& win32System();

inline Os win32Os() { return Os{win32Desktop(), win32Shell(), win32Magnifier(), win32Clock(), win32System()}; }

}  // namespace vistrel
