// The three slots the host's prepare callback fills and the other two callbacks get back.
#pragma once

#include "filter/host_records.h"

struct HostView {
    FltBitmap* converted = nullptr;  // the 8-bit view of the source bitmap
    uint8_t* rowBuffer = nullptr;    // the host's one-row buffer that each fetch fills
    HostWord state = 0;              // the host's own word, handed back unchanged
};
