// PNM reading for the companion's tests.
#include "tests/tiff/pnm_image.h"

#include <sstream>

#include "tests/support/test_files.h"

namespace {

// The header's numbers, skipping blanks and comments; the single blank after maxval ends the header.
bool readHeaderNumber(std::istringstream& in, int32_t* value) {
    in >> std::ws;
    // A loop, since several comment lines may follow each other, with blanks between them.
    while (in.peek() == '#') {
        std::string comment;
        std::getline(in, comment);
        in >> std::ws;
    }
    // False at the end of the data or when something other than a number stands here.
    return static_cast<bool>(in >> *value);
}

// One sample on the 0..255 scale: two bytes, high first, above maxval 255, scaled as the companion
// scales 16-bit samples; smaller maxvals (1, 3, 15, 255) scale exactly.
uint8_t readSample(std::istringstream& in, int32_t maxval) {
    // With maxval 15 a sample of 7 becomes 7 * 255 / 15 = 119. Past the end get() returns -1 and
    // the sample is meaningless, but the stream has then failed and the caller's last check
    // refuses the file.
    if (maxval <= 255) return uint8_t(in.get() * 255 / maxval);
    // Read in a statement of its own, because two get() calls in one expression could run in
    // either order.
    const uint32_t high = uint32_t(in.get());
    const uint32_t value = high << 8 | uint32_t(in.get());
    // Adding half of maxval rounds to nearest: 32768 of 65535 gives 128. The largest sum, 65535 *
    // 255 + 32767, fits in 32 bits.
    return uint8_t((value * 255 + uint32_t(maxval) / 2) / uint32_t(maxval));
}

}  // namespace

bool readPnmAsRgb(const std::string& path, RgbImage* image) {
    std::istringstream in(readFileBytes(path));
    std::string magic;
    int32_t maxval = 1;
    in >> magic;
    if (!readHeaderNumber(in, &image->width) || !readHeaderNumber(in, &image->height)) return false;
    // P4 has no maxval in its header; reading one would eat pixel data.
    if (magic != "P4" && !readHeaderNumber(in, &maxval)) return false;
    if (maxval < 1 || maxval > 65535 || image->width <= 0 || image->height <= 0) return false;
    // Exactly one byte is dropped. Skipping all blanks would also swallow first pixels whose
    // values happen to be blanks.
    in.get();
    image->rgb.assign(size_t(image->width) * size_t(image->height) * 3, 0);
    for (int32_t y = 0; y < image->height; ++y) {
        std::string packed;
        if (magic == "P4") {
            // P4 rows are padded to whole bytes: a width of 10 takes 2.
            packed.resize(size_t(image->width + 7) / 8);
            in.read(&packed[0], std::streamsize(packed.size()));
        }
        for (int32_t x = 0; x < image->width; ++x) {
            uint8_t* pixel = &image->rgb[(size_t(y) * size_t(image->width) + size_t(x)) * 3];
            if (magic == "P4") {
                // The leftmost pixel is the highest bit, and a set bit is black. Pixel 10 is in
                // byte 1, shifted right by 5.
                const bool black = (uint8_t(packed[size_t(x) / 8]) >> (7 - x % 8)) & 1;
                pixel[0] = pixel[1] = pixel[2] = black ? 0 : 255;
            } else if (magic == "P5") {
                pixel[0] = pixel[1] = pixel[2] = readSample(in, maxval);
            } else if (magic == "P6") {
                for (int c = 0; c < 3; ++c) pixel[c] = readSample(in, maxval);
            } else {
                return false;
            }
        }
    }
    // A read past the end leaves the stream failed, so a file cut short gives false although the
    // image has been filled.
    return static_cast<bool>(in);
}

bool readPnmSamples(const std::string& path, PnmSamples* image) {
    std::istringstream in(readFileBytes(path));
    std::string magic;
    in >> magic;
    // Zero channels marks any other format, P4 included, which the next line refuses.
    image->channels = magic == "P5" ? 1 : magic == "P6" ? 3 : 0;
    if (image->channels == 0 || !readHeaderNumber(in, &image->width) || !readHeaderNumber(in, &image->height) ||
        !readHeaderNumber(in, &image->maxval))
        return false;
    if (image->maxval < 1 || image->maxval > 65535 || image->width <= 0 || image->height <= 0) return false;
    in.get();
    const size_t count = size_t(image->width) * size_t(image->height) * size_t(image->channels);
    image->samples.resize(count);
    for (uint16_t& sample : image->samples) {
        sample = uint16_t(in.get());
        // The first byte read moves up to become the high one: 0x12 then 0x34 gives 0x1234.
        if (image->maxval > 255) sample = uint16_t(sample << 8 | in.get());
    }
    return static_cast<bool>(in);
}
