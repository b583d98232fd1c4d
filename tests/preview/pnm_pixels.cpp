// PNM writing and reading for the end-to-end tests. A PBM stores 1 for black, the companion's rows
// 1 for white, so 1-bit rows are inverted on the way in and out.
#include "tests/preview/pnm_pixels.h"

#include <cctype>

namespace {

// Flips the padding bits too, so a reader must clear them afterwards.
void invertBits(PnmPixels* image) {
    for (char& byte : image->rows) byte = char(~uint8_t(byte));
}

void clearRowPadding(PnmPixels* image) {
    const int32_t spare = image->rowBytes() * 8 - image->width;
    if (image->bitsPerPixel != 1 || spare == 0) return;
    // Width 13 takes 2 bytes and leaves 3 spare bits, so the mask is 0xF8: the high five bits of
    // the row's last byte hold pixels.
    const uint8_t keep = uint8_t(0xFF << spare);
    for (int32_t y = 0; y < image->height; ++y) {
        char& last = image->rows[size_t((y + 1) * image->rowBytes() - 1)];
        last = char(uint8_t(last) & keep);
    }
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
    // Stays -1 unless a digit follows; the first digit replaces it, so "255" goes 2, 25, 255. The
    // position ends just past the last digit.
    long value = -1;
    while (*at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[*at]))) {
        value = (value < 0 ? 0 : value * 10) + (bytes[*at] - '0');
        ++*at;
    }
    return value;
}

}  // namespace

PnmPixels patternImage(int32_t width, int32_t height, int32_t bitsPerPixel) {
    PnmPixels image;
    image.width = width;
    image.height = height;
    image.bitsPerPixel = bitsPerPixel;
    for (int32_t y = 0; y < height; ++y) {
        // Byte 0 of a row is y * 53 modulo 256, which repeats only after 256 rows; the y * i term
        // also changes the step between bytes from row to row. Row 1 starts 53, 83, 113.
        for (int32_t i = 0; i < image.rowBytes(); ++i) image.rows += char((y * 53 + i * 29 + y * i) & 0xFF);
    }
    clearRowPadding(&image);
    return image;
}

std::string pnmFileBytes(const PnmPixels& image) {
    const char* magic = image.bitsPerPixel == 1 ? "P4" : image.bitsPerPixel == 8 ? "P5" : "P6";
    // A P4 header has no maxval: "P4", "13 5", then the samples; P5 and P6 add a 255 line.
    std::string header = std::string(magic) + "\n" + std::to_string(image.width) + " " + std::to_string(image.height) +
                         "\n" + (image.bitsPerPixel == 1 ? "" : "255\n");
    // Inverted in a copy, so the caller's image keeps 1 for white.
    PnmPixels stored = image;
    if (image.bitsPerPixel == 1) invertBits(&stored);
    return header + stored.rows;
}

// On false, width, height and depth may already be overwritten, but rows is untouched.
bool readPnm(const std::string& bytes, PnmPixels* image) {
    if (bytes.size() < 2 || bytes[0] != 'P') return false;
    const char kind = bytes[1];
    if (kind != '4' && kind != '5' && kind != '6') return false;
    size_t at = 2;
    image->width = int32_t(headerNumber(bytes, &at));
    image->height = int32_t(headerNumber(bytes, &at));
    if (kind != '4' && headerNumber(bytes, &at) != 255) return false;
    // Exactly one byte is skipped, because the first sample may itself have the value of a blank
    // or of '#'.
    ++at;  // the single blank before the samples
    image->bitsPerPixel = kind == '4' ? 1 : kind == '5' ? 8 : 24;
    const size_t size = size_t(image->rowBytes()) * size_t(image->height);
    // A missing width or height arrives as -1 and is refused here before the size made from it is
    // used. Bytes after the last row are ignored.
    if (image->width <= 0 || image->height <= 0 || bytes.size() < at + size) return false;
    image->rows = bytes.substr(at, size);
    if (kind == '4') {
        // Inverting first turns the padding into arbitrary bits, and clearing it then lets the
        // rows compare equal to patternImage's.
        invertBits(image);
        clearRowPadding(image);
    }
    return true;
}
