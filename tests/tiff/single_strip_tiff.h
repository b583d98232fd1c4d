// Uncompressed TIFF files of one strip holding every row, made at test time from the kinds' PNM sources
// repeated across and down: as ImageMagick writes small images, at any size up to several megabytes, so
// the strip's size can sit on either side of whatever a decoder cuts strips at.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/test_images.h"

// The samples each kind stores, from the sources in fixtures/kinds: grey8.pgm; grey16.pgm; rgb8.ppm;
// rgb8.ppm with grey8.pgm as unassociated alpha; rgb8.ppm as cyan, magenta and yellow with no black,
// which shows exactly rgb8.ppm.
enum class StripKind : uint8_t { None, Grey8, Grey16, Rgb8, Rgba8, Cmyk8 };

struct SingleStrip {
    StripKind kind = StripKind::None;
    uint32_t width = 0;
    uint32_t height = 0;
};

// Bytes of the strip: every row, unpadded.
uint64_t singleStripBytes(const SingleStrip& strip);
// The whole little-endian file; empty when a source cannot be read.
std::string singleStripTiffBytes(const SingleStrip& strip);
// image repeated across and down to width x height.
TestImage tiledImage(const TestImage& image, uint32_t width, uint32_t height);
