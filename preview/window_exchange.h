// Puts the window hooks in place of the kernel's open, seek and close for the life of one object,
// on the calling thread, with the window recorded in the thread's RedirectBlock.
#pragma once

#include <cstdint>

#include "preview/eps_binary_header.h"
#include "preview/module_state.h"

class WindowExchange {
public:
    WindowExchange(RedirectBlock* block, int32_t fileHandle, const TiffWindow& window);
    // Changes the same slots back: the kernel has its previous hooks again.
    ~WindowExchange();
    WindowExchange(const WindowExchange&) = delete;
    WindowExchange& operator=(const WindowExchange&) = delete;

private:
    RedirectBlock* block_;
};
