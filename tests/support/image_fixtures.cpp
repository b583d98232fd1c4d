/*
 * Turns one TestImage into the carriers a loader may meet: hexadecimal PostScript, or a
 * little-endian TIFF that can be wrapped behind a binary EPS header. patternImage fills the packed
 * rows from a seed, and the file builders read those same rows, so a test can compare decoded
 * output with the image it started from. The two little-endian writers append to the string, so
 * fields must be written in file order and offsets worked out beforehand.
 */
#include "tests/support/image_fixtures.h"

#include <cstdio>

namespace {

// Low byte first: 0x1234 becomes the bytes 34 12. Bits above the lowest sixteen are dropped.
void putLittle16(std::string& out, uint32_t value) {
    out += char(value & 0xFF);
    out += char((value >> 8) & 0xFF);
}

void putLittle32(std::string& out, uint32_t value) {
    putLittle16(out, value & 0xFFFF);
    putLittle16(out, value >> 16);
}

std::string imageCall(const TestImage& image) {
    char line[160];
    // The call wants bits per sample, not per pixel: 24 and 32 are three and four samples of 8
    // bits, while smaller depths are a single sample.
    const int32_t bitsPerSample = image.bitsPerPixel >= 24 ? 8 : image.bitsPerPixel;
    std::snprintf(line, sizeof line, "%d %d %d [%d 0 0 -%d 0 %d] {currentfile picstr readhexstring pop} ",
                  image.width, image.height, bitsPerSample, image.width, image.height, image.height);
    std::string call = line;
    if (image.bitsPerPixel == 24) return call + "false 3 colorimage";
    if (image.bitsPerPixel == 32) return call + "false 4 colorimage";
    return call + "image";
}

}  // namespace

// The index must lie from 0 to height - 1; it is not checked, and rows must hold height times
// bytesPerRow bytes.
std::vector<uint8_t> TestImage::row(int32_t index) const {
    const size_t bytes = size_t(bytesPerRow());
    return std::vector<uint8_t>(rows.begin() + std::ptrdiff_t(size_t(index) * bytes),
                                rows.begin() + std::ptrdiff_t(size_t(index + 1) * bytes));
}

TestImage patternImage(int32_t width, int32_t height, int32_t bitsPerPixel, uint32_t seed) {
    TestImage image;
    image.width = width;
    image.height = height;
    image.bitsPerPixel = bitsPerPixel;
    image.rows.resize(size_t(image.bytesPerRow()) * size_t(height));
    // Unsigned arithmetic wraps here by design, so each seed repeats its own sequence.
    uint32_t state = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < image.rows.size(); ++i) {
        state = state * 1103515245u + 12345u;
        // The byte comes from bits 16 to 23 because the lowest bits of such a generator repeat
        // after very few steps.
        image.rows[i] = uint8_t(state >> 16);
    }
    // Padding bits of the last byte of each row stay clear, as a decoder may or may not keep them.
    const int32_t usedBits = (width * bitsPerPixel) % 8;
    // A width of 10 at 1 bit takes two bytes a row with 2 bits used in the second, so the mask is
    // 0xC0. With 0 bits left over the last byte is full, and the mask would wrongly clear it.
    if (usedBits != 0) {
        for (int32_t r = 0; r < height; ++r) {
            image.rows[size_t(r + 1) * size_t(image.bytesPerRow()) - 1] &= uint8_t(0xFF << (8 - usedBits));
        }
    }
    return image;
}

std::string hexEpsFile(const TestImage& image, bool lowerCaseDigits, int lineDigits) {
    const char* digits = lowerCaseDigits ? "0123456789abcdef" : "0123456789ABCDEF";
    char line[200];
    std::string file = "%!PS-Adobe-3.0 EPSF-3.0\r\n";
    std::snprintf(line, sizeof line, "%%%%BoundingBox: 0 0 %d %d\r\n", image.width, image.height);
    file += line;
    // The string is one row long, so each readhexstring in the image call consumes exactly one
    // row.
    std::snprintf(line, sizeof line, "/picstr %d string def\r\n", image.bytesPerRow());
    file += line;
    std::snprintf(line, sizeof line, "%d %d scale\r\n", image.width, image.height);
    file += line;
    file += imageCall(image) + "\r\n";
    const size_t bytesPerRow = size_t(image.bytesPerRow());
    for (int32_t r = 0; r < image.height; ++r) {
        int inLine = 0;
        for (size_t i = 0; i < bytesPerRow; ++i) {
            const uint8_t byte = image.rows[size_t(r) * bytesPerRow + i];
            file += digits[byte >> 4];
            file += digits[byte & 15];
            inLine += 2;
            // The break comes as soon as the line is full, and the row adds its own break
            // afterwards. At 120 digits a row of 60 bytes therefore ends with an empty line.
            if (inLine >= lineDigits) {
                file += "\r\n";
                inLine = 0;
            }
        }
        file += "\r\n";
    }
    file += "%%Trailer\r\nshowpage\r\n";
    return file;
}

std::string uncompressedTiff(const TestImage& image) {
    const bool rgb = image.bitsPerPixel == 24;
    const uint32_t bitsPerSample = rgb ? 8 : uint32_t(image.bitsPerPixel);
    const uint32_t samples = rgb ? 3 : 1;
    const uint32_t dataSize = uint32_t(image.rows.size());
    const uint32_t entries = 10;
    const uint32_t dataOffset = 8;
    // The layout is fixed before writing: a 2 x 2 RGB image has 12 data bytes, so the sample
    // depths lie at 20 and the directory at 28.
    const uint32_t bitsOffset = dataOffset + dataSize;  // three shorts for RGB's bits per sample
    const uint32_t directoryOffset = bitsOffset + 8;
    std::string tiff = "II";
    putLittle16(tiff, 42);
    putLittle32(tiff, directoryOffset);
    tiff.append(image.rows.begin(), image.rows.end());
    // These eight bytes are written for grey images too, since directoryOffset counts them in
    // either case.
    for (int i = 0; i < 3; ++i) putLittle16(tiff, 8);
    putLittle16(tiff, 0);
    // A single short fills the first two bytes of the value field and zeros the rest; other
    // values, offsets among them, take all four.
    auto entry = [&tiff](uint32_t tag, uint32_t type, uint32_t count, uint32_t value) {
        putLittle16(tiff, tag);
        putLittle16(tiff, type);
        putLittle32(tiff, count);
        if (type == 3 && count == 1) {
            putLittle16(tiff, value);
            putLittle16(tiff, 0);
        } else {
            putLittle32(tiff, value);
        }
    };
    // This count must match the entry calls below, which have to stay in ascending tag order.
    putLittle16(tiff, entries);
    entry(256, 4, 1, uint32_t(image.width));
    entry(257, 4, 1, uint32_t(image.height));
    if (rgb) {
        entry(258, 3, 3, bitsOffset);
    } else {
        entry(258, 3, 1, bitsPerSample);
    }
    entry(259, 3, 1, 1);           // no compression
    entry(262, 3, 1, rgb ? 2 : 1);  // RGB, or black is zero
    entry(273, 4, 1, dataOffset);
    entry(277, 3, 1, samples);
    entry(278, 4, 1, uint32_t(image.height));
    entry(279, 4, 1, dataSize);
    entry(284, 3, 1, 1);  // chunky
    // A zero offset ends the chain of directories.
    putLittle32(tiff, 0);
    return tiff;
}

std::string binaryHeaderEps(const std::string& postScript, const std::string& tiff) {
    // Signature, six words and the final short make 4 + 24 + 2 = 30 bytes, which is why the
    // PostScript starts at 30. A 100-byte PostScript section puts the TIFF at 130.
    std::string file = "\xC5\xD0\xD3\xC6";
    const uint32_t postScriptOffset = 30;
    const uint32_t tiffOffset = postScriptOffset + uint32_t(postScript.size());
    putLittle32(file, postScriptOffset);
    putLittle32(file, uint32_t(postScript.size()));
    putLittle32(file, 0);
    putLittle32(file, 0);
    putLittle32(file, tiffOffset);
    putLittle32(file, uint32_t(tiff.size()));
    putLittle16(file, 0xFFFF);
    return file + postScript + tiff;
}
