// Test images: the patterns, and PNM written and read.
#include "tests/support/test_images.h"

#include <cctype>
#include <random>
#include <sstream>

#include "tests/support/test_files.h"

namespace {

void clearRowPadding(TestImage* image) {
    // At width 61 and 1 bit, 61 % 8 = 5 bits of the last byte are in use, so keep is 0xF8 and the
    // low three bits are cleared. A remainder of 0 means the rows end on a byte and have no
    // padding.
    const int32_t usedBits = (image->width * image->bitsPerPixel) % 8;
    if (usedBits == 0) return;
    const uint8_t keep = uint8_t(0xFF << (8 - usedBits));
    for (int32_t r = 0; r < image->height; ++r) image->rows[size_t(r + 1) * size_t(image->bytesPerRow()) - 1] &= keep;
}

void invertBits(std::vector<uint8_t>* bytes) {
    for (uint8_t& byte : *bytes) byte = uint8_t(~byte);
}

// The next header number, past blanks and comments; -1 when there is none.
long headerNumber(const std::string& bytes, size_t* at) {
    while (*at < bytes.size()) {
        const char c = bytes[*at];
        if (c == '#') {
            while (*at < bytes.size() && bytes[*at] != '\n') ++*at;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++*at;
        } else {
            break;
        }
    }
    // Stays -1 until a digit is met, so a missing number differs from a written 0. For "42" it
    // goes from -1 to 4 to 42.
    long value = -1;
    while (*at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[*at]))) {
        value = (value < 0 ? 0 : value * 10) + (bytes[*at] - '0');
        ++*at;
    }
    return value;
}

// One sample on the 0..255 scale: two bytes, high first, above maxval 255, scaled as the companion
// scales 16-bit samples; smaller maxvals (1, 3, 15, 255) scale exactly.
uint8_t scaledSample(std::istringstream& in, int32_t maxval) {
    if (maxval <= 255) return uint8_t(in.get() * 255 / maxval);
    const uint32_t high = uint32_t(in.get());
    const uint32_t value = high << 8 | uint32_t(in.get());
    // Adding half of maxval rounds to the nearest: 32768 of 65535 gives 8388607 / 65535 = 128. The
    // largest product, 65535 * 255, still fits in 32 bits.
    return uint8_t((value * 255 + uint32_t(maxval) / 2) / uint32_t(maxval));
}

// The header's numbers of a stream, past blanks and comments; the single blank after maxval ends the
// header.
bool readHeaderValue(std::istringstream& in, int32_t* value) {
    in >> std::ws;
    // A loop, since several comment lines may follow one another, with blanks between them.
    while (in.peek() == '#') {
        std::string comment;
        std::getline(in, comment);
        in >> std::ws;
    }
    return static_cast<bool>(in >> *value);
}

}  // namespace

std::vector<uint8_t> TestImage::row(int32_t index) const {
    const size_t bytes = size_t(bytesPerRow());
    // The range ends where the next row begins. The index is not checked and must lie in 0 to
    // height - 1.
    return std::vector<uint8_t>(rows.begin() + std::ptrdiff_t(size_t(index) * bytes),
                                rows.begin() + std::ptrdiff_t(size_t(index + 1) * bytes));
}

TestImage patternImage(int32_t width, int32_t height, int32_t bitsPerPixel, uint32_t seed) {
    TestImage image;
    image.width = width;
    image.height = height;
    image.bitsPerPixel = bitsPerPixel;
    image.rows.resize(size_t(image.bytesPerRow()) * size_t(height));
    uint32_t state = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < image.rows.size(); ++i) {
        state = state * 1103515245u + 12345u;
        // Takes bits 16 to 23, because the low bits of a generator of this kind repeat after very
        // few steps.
        image.rows[i] = uint8_t(state >> 16);
    }
    // Padding bits of the last byte of each row stay clear, as a decoder or a PNM file may or may not
    // keep them.
    clearRowPadding(&image);
    return image;
}

ByteRows randomRows(int32_t width, int32_t height, uint32_t seed) {
    std::mt19937 generator(seed);
    ByteRows rows(static_cast<size_t>(height), std::vector<uint8_t>(static_cast<size_t>(width)));
    for (std::vector<uint8_t>& row : rows) {
        for (uint8_t& byte : row) byte = uint8_t(generator());
    }
    return rows;
}

std::string testPixels(int32_t width, int32_t height, int32_t seed) {
    std::string pixels;
    for (int32_t y = 0; y < height; ++y) {
        // Each pixel adds 3, each row 7 and each seed 31: seed 1, y 2, x 3 gives 31 + 14 + 9 = 54.
        // The mask wraps the sum to a byte, so rows repeat after 256.
        for (int32_t x = 0; x < width; ++x) pixels += char((seed * 31 + y * 7 + x * 3) & 0xFF);
    }
    return pixels;
}

std::string pnmFileBytes(const TestImage& image) {
    const char* magic = image.bitsPerPixel == 1 ? "P4" : image.bitsPerPixel == 8 ? "P5" : "P6";
    // A P4 header ends after the height, so no maxval line is written for it.
    const std::string header = std::string(magic) + "\n" + std::to_string(image.width) + " " +
                               std::to_string(image.height) + "\n" + (image.bitsPerPixel == 1 ? "" : "255\n");
    std::vector<uint8_t> stored = image.rows;
    if (image.bitsPerPixel == 1) invertBits(&stored);
    return header + std::string(stored.begin(), stored.end());
}

bool readPnm(const std::string& bytes, TestImage* image) {
    if (bytes.size() < 2 || bytes[0] != 'P') return false;
    const char kind = bytes[1];
    if (kind != '4' && kind != '5' && kind != '6') return false;
    size_t at = 2;
    image->width = int32_t(headerNumber(bytes, &at));
    image->height = int32_t(headerNumber(bytes, &at));
    // The test of kind comes first so that no number is read for a P4, where the samples already
    // follow the height.
    if (kind != '4' && headerNumber(bytes, &at) != 255) return false;
    ++at;  // the single blank before the samples
    image->bitsPerPixel = kind == '4' ? 1 : kind == '5' ? 8 : 24;
    const size_t size = size_t(image->bytesPerRow()) * size_t(image->height);
    // The -1 of a missing number is refused here together with 0, before any samples are copied;
    // bytes after the last row are ignored.
    if (image->width <= 0 || image->height <= 0 || bytes.size() < at + size) return false;
    image->rows.assign(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + size));
    if (kind == '4') {
        invertBits(&image->rows);
        // The inversion also turned the padding bits, so they are cleared again to match the rows
        // of patternImage byte for byte.
        clearRowPadding(image);
    }
    return true;
}

bool readPnmAsRgb(const std::string& path, TestImage* image) {
    std::istringstream in(readFileBytes(path));
    std::string magic;
    // A P4 has no maxval to read; the 1 lets it pass the range check below.
    int32_t maxval = 1;
    in >> magic;
    if (!readHeaderValue(in, &image->width) || !readHeaderValue(in, &image->height)) return false;
    if (magic != "P4" && !readHeaderValue(in, &maxval)) return false;
    if (maxval < 1 || maxval > 65535 || image->width <= 0 || image->height <= 0) return false;
    // Exactly one byte is dropped: skipping blanks here would also swallow leading samples whose
    // values happen to be 10 or 32.
    in.get();
    image->bitsPerPixel = 24;
    image->rows.assign(size_t(image->width) * size_t(image->height) * 3, 0);
    for (int32_t y = 0; y < image->height; ++y) {
        std::string packed;
        if (magic == "P4") {
            // Every P4 row starts on a new byte, so 61 pixels take 8 bytes and the spare bits go
            // with the row.
            packed.resize(size_t(image->width + 7) / 8);
            in.read(&packed[0], std::streamsize(packed.size()));
        }
        for (int32_t x = 0; x < image->width; ++x) {
            uint8_t* pixel = &image->rows[(size_t(y) * size_t(image->width) + size_t(x)) * 3];
            if (magic == "P4") {
                // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted down by 5.
                const bool black = (uint8_t(packed[size_t(x) / 8]) >> (7 - x % 8)) & 1;
                pixel[0] = pixel[1] = pixel[2] = black ? 0 : 255;
            } else if (magic == "P5") {
                pixel[0] = pixel[1] = pixel[2] = scaledSample(in, maxval);
            } else if (magic == "P6") {
                for (int c = 0; c < 3; ++c) pixel[c] = scaledSample(in, maxval);
            } else {
                // Both sizes are at least 1 by now, so another magic is refused at the first
                // pixel.
                return false;
            }
        }
    }
    // A read past the end leaves the stream failed, so a file cut short is caught here, after the
    // rows have been filled.
    return static_cast<bool>(in);
}

bool readPnmSamples(const std::string& path, PnmSamples* image) {
    std::istringstream in(readFileBytes(path));
    std::string magic;
    in >> magic;
    // 0 channels marks any other magic, P4 included, and is refused before the header is read
    // further.
    image->channels = magic == "P5" ? 1 : magic == "P6" ? 3 : 0;
    if (image->channels == 0 || !readHeaderValue(in, &image->width) || !readHeaderValue(in, &image->height) ||
        !readHeaderValue(in, &image->maxval))
        return false;
    if (image->maxval < 1 || image->maxval > 65535 || image->width <= 0 || image->height <= 0) return false;
    in.get();
    const size_t count = size_t(image->width) * size_t(image->height) * size_t(image->channels);
    image->samples.resize(count);
    for (uint16_t& sample : image->samples) {
        sample = uint16_t(in.get());
        // Above maxval 255 a sample is two bytes, high first: 0x12 then 0x34 gives 0x1234.
        if (image->maxval > 255) sample = uint16_t(sample << 8 | in.get());
    }
    return static_cast<bool>(in);
}
