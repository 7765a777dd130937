// The program's version, in one place. The reports, the status reply, the
// executable's version resource and the installer all take it from here
// (the build reads it out of this file for the resource and the installer).
#pragma once

#define VISTREL_VERSION_TEXT "0.1.0"
