// Thread-local storage slots, with the Windows calls' meaning.
#pragma once

#include "platform/win_types.h"

DWORD TlsAlloc();
BOOL TlsFree(DWORD slot);
LPVOID TlsGetValue(DWORD slot);
BOOL TlsSetValue(DWORD slot, LPVOID value);

// Sets what runs when a thread that holds a value in a slot ends, with that value still in place;
// the module's notifications turn it into a thread detach. Nothing runs until one is set.
void platformOnThreadEnding(void (*handler)(DWORD slot));
