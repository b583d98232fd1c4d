#include "filter/entry_points.h"

FLT_EXPORT BOOL FLT_CALL DllMain(HINSTANCE, DWORD, LPVOID) { return 1; }
