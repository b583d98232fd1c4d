// The module as a host that wants the wider reading calls it: fltInfoEx (110) and fltLoadEx (111), or
// the letter's pair, over a file held in memory; what each answered, the rows as the host sees them and
// the most memory the module held while it ran.
#pragma once

#include <cstdint>
#include <vector>

#include "filter/host_records.h"
#include "tests/producers/producer_manifest.h"
#include "toolkit/harness/filter_module.h"

// The built module, loaded once for the program.
const FilterModule& moduleUnderTest();
// The module's pair for the wider reading (110 and 111, found as a host finds them); both null when the
// module lacks it.
FilterModule widerPair();

struct Reading {
    int32_t infoResult = 0;
    FltFileInfo info = {};
    bool loaded = false;  // the load was called
    int32_t loadResult = 0;
    int64_t rowsSeen = 0;
    uint32_t rowChecksum = 0;
    HeldImage image;          // after a successful load: every pixel through the palette, 3 or 4 channels
    int32_t peakBytes = 0;    // the most bytes the kernel's blocks held during the two calls
    bool releasedAll = true;  // no block, handle, bitmap or palette left, the hooks back as they were
};

// Info, then (when it succeeds, or always with forceLoad, given the description a host would have made)
// the load, with a streaming host's bitmap: the host keeps the rows, the kernel sets up no storage.
Reading readFile(const FilterModule& pair, const std::vector<uint8_t>& bytes, bool forceLoad = false);
// Grey samples widened to red, green and blue, so that one comparison serves grey and colour.
HeldImage asColour(const HeldImage& image);
// The first sample that differs by more than tolerance, or -1.
int64_t firstDifference(const HeldImage& a, const HeldImage& b, int32_t tolerance);
