// The table of TIFF kinds in fixtures/kinds (made by its make_kinds.sh), and of single strips made at test
// time from the same sources, each with the image the host must get from it on every target that reads it.
#pragma once

#include <cstdint>
#include <string>
#include <memory>
#include <vector>

#include "tests/support/test_files.h"
#include "tests/tiff/single_strip_tiff.h"

// Where the expected image comes from: libtiff's RGBA interface agrees with the companion's rules for
// these kinds, so natively the test also compares with it; for the others (16-bit samples, where libtiff
// takes the high byte; alpha, which it premultiplies; 4-bit RGB, which it refuses) the expected image is
// the source scaled by the rules alone.
enum class KindReference { LibtiffRgba, Rules };

// The largest difference of each channel from the expected image.
struct ChannelSpread {
    uint8_t red, green, blue;
};

struct KindCase {
    const char* tiff;      // the fixture, or what the single strip made for the case shows
    const char* expected;  // the PNM image the rows must show
    int32_t bitsPerPixel;
    KindReference reference;
    SingleStrip madeStrip = {};  // a kind other than None: the file is this strip, made at test time
    // JPEG: how far Windows' own JPEG decoder may stray from libtiff's codec, whose image is the expected
    // one (natively the rows are exactly it); every other kind is exact everywhere.
    ChannelSpread windowsSpread = {0, 0, 0};
};

const std::vector<KindCase>& kindCases();
std::string kindFixture(const std::string& name);

// The file of a case while the object lives: its fixture, or its single strip in a temporary file.
class KindFile {
public:
    explicit KindFile(const KindCase& c);
    const std::string& path() const { return path_; }

private:
    std::unique_ptr<TempFile> made_;
    std::string path_;
};

// The image the case must load as: its expected PNM, repeated to the size of a single strip made for it.
bool expectedKindImage(const KindCase& c, TestImage* image);
// Per channel, the largest difference between two images of the same size.
ChannelSpread channelSpread(const TestImage& a, const TestImage& b);
