// The module-wide state, as it stands before the first process attach.
#include "preview/module_state.h"

int32_t attachCount = 0;
DWORD tlsSlot = TLS_OUT_OF_INDEXES;
HMODULE companionModule = nullptr;
CompanionInfoEntry companionInfo = nullptr;
CompanionLoadEntry companionLoad = nullptr;
