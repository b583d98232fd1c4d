// The committed producer files as files/manifest.txt lists them, and the images they are expected to
// give: what make_producer_files.sh recorded of each, grey (P5), colour (P6) or CMYK (P7).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Preview: a binary-header file whose image the reader does not take yet, so its TIFF preview is read.
enum class Expectation { Exact, Within, Refused, Preview };

struct ProducerFile {
    std::string name;
    std::string producer;
    std::string layout;
    Expectation expectation = Expectation::Exact;
    int32_t tolerance = 0;  // Within: the largest difference of a sample from the expected one
    int32_t refusal = 0;    // Refused: the result code
    std::string reason;     // Refused, Preview: why, as the manifest says
    bool nextStep = false;  // for now: a producer's own convention the reader does not take yet
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
    std::string chain;          // the decode chain as fltInfoEx names it
    std::string expectedImage;  // file name, or empty
};

// Samples as a host sees them, channels per pixel: 1 grey, 3 red green blue, 4 cyan magenta yellow black.
struct HeldImage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 0;
    std::vector<uint8_t> samples;
};

// The folder of the committed files.
std::string producerFolder();
// Every line of the manifest; fails the calling test on a line it cannot read.
std::vector<ProducerFile> producerFiles();
std::vector<uint8_t> fileBytes(const std::string& path);
// A P5, P6 or P7 image of maxval 255; false when the bytes are not one.
bool readHeldImage(const std::vector<uint8_t>& bytes, HeldImage* image);
