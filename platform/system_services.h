// The system services the module calls: the real ones on Windows, our own layer elsewhere.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#else
#include "platform/win_services.h"
#endif
