// Each thread's RedirectBlock: given at the attach notifications, or on first use to threads the system
// never announced, and released at the detach notifications.
#pragma once

#include "preview/module_state.h"

enum class Notification { ProcessAttach, ThreadAttach, ThreadDetach, ProcessDetach };

// Gives the calling thread a block unless it has one; the first process attach obtains the slot
// before. False when the slot or the block cannot be had; a first attach that fails holds nothing.
bool allocThreadBlock(Notification notification);
// Releases the calling thread's block, if it has one, and clears its slot value. The process detach
// that leaves no attach behind also gives the slot back; it runs after attachCount has been lowered.
void freeThreadBlock(Notification notification);

// The calling thread's block, allocated now if the thread has none; null when none can be had.
RedirectBlock* callingThreadBlock();
// The calling thread's block, or null; never allocates.
RedirectBlock* heldThreadBlock();
