// Reads the PNM images the fixtures were made from, as 8-bit red, green, blue pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RgbImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgb;  // three bytes per pixel, rows top first
};

// P4, P5 and P6 files with a maxval up to 65535, samples scaled to 0..255 (16-bit ones by
// (v * 255 + 32767) / 65535); false when the file is not one.
bool readPnmAsRgb(const std::string& path, RgbImage* image);

struct PnmSamples {
    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 0;  // 1 for P5, 3 for P6
    int32_t maxval = 0;
    std::vector<uint16_t> samples;  // as stored, pixel by pixel, rows top first
};

// The samples of a P5 or P6 file as they are stored, unscaled; false when the file is not one.
bool readPnmSamples(const std::string& path, PnmSamples* image);
