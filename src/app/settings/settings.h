// The settings wing (src/app/settings/): what the program keeps on disk and
// the live copy of it (settings_store.h), the key bindings and their
// registration with Windows (key_bindings.h) and the diagnostic log
// (diagnostic_log.h). It owns no thread: every call runs on its caller's
// thread, and it calls only the os interfaces and core's codecs. The other
// wings include this header, not the files behind it.
#pragma once

#include "src/app/settings/diagnostic_log.h"
#include "src/app/settings/key_bindings.h"
#include "src/app/settings/settings_store.h"
