// The Windows services the module calls, as this layer provides them off Windows.
#pragma once

#include "platform/module_loading.h"
#include "platform/text_functions.h"
#include "platform/thread_storage.h"
#include "platform/win_types.h"
