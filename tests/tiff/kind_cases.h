// The table of TIFF kinds in fixtures/kinds (made by its make_kinds.sh), each with the image the host
// must get from it on every target that reads it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Where the expected image comes from: libtiff's RGBA interface agrees with the companion's rules for
// these kinds, so natively the test also compares with it; for the others (16-bit samples, where libtiff
// takes the high byte; alpha, which it premultiplies; 4-bit RGB, which it refuses) the expected image is
// the source scaled by the rules alone.
enum class KindReference { LibtiffRgba, Rules };

struct KindCase {
    const char* tiff;
    const char* expected;  // the PNM image the rows must show; null where only libtiff's RGBA can say (JPEG)
    int32_t bitsPerPixel;
    KindReference reference;
    bool readOnWindows;    // false for JPEG, which has no decoder there: a clean refusal
};

const std::vector<KindCase>& kindCases();
std::string kindFixture(const std::string& name);
