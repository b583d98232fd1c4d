// Binary-header EPS files and the fake companion's data, made in the test.
#include "tests/support/preview_files.h"

namespace {

void appendWord(std::string& to, uint32_t word) {
    // Writes the low byte first, as both the binary header and the fake companion's data need.
    for (int shift = 0; shift < 32; shift += 8) to += char((word >> shift) & 0xFF);
}

const char kPostScript[] = "%!PS-Adobe-3.0 EPSF-3.0\r\n%%BoundingBox: 0 0 1 1\r\n%%EOF\r\n";

}  // namespace

std::string binaryHeaderEps(const std::string& tiff, bool withTiff, uint32_t padding) {
    // The comment line adds padding plus 3 bytes. Without padding the section is 59 bytes long and
    // the TIFF offset 89, and each padding byte moves the TIFF on by one.
    const std::string postScript = kPostScript + ("%" + std::string(padding, 'x') + "\r\n");
    const uint32_t postScriptOffset = 30;
    const uint32_t tiffOffset = postScriptOffset + uint32_t(postScript.size());
    std::string file = "\xC5\xD0\xD3\xC6";
    appendWord(file, postScriptOffset);
    appendWord(file, uint32_t(postScript.size()));
    appendWord(file, 0);
    appendWord(file, 0);
    // Only the header fields become 0; whatever tiff holds is still appended at the end.
    appendWord(file, withTiff ? tiffOffset : 0);
    appendWord(file, withTiff ? uint32_t(tiff.size()) : 0);
    file += "\xFF\xFF";
    return file + postScript + tiff;
}

std::string fakeTiff(int32_t infoResult, int32_t loadResult, int32_t width, int32_t height,
                     const std::string& pixels) {
    // The 8-byte mark and four words make the 24 bytes of kFakeHeaderSize, after which the pixels
    // start.
    std::string data = "FAKETIFF";
    appendWord(data, uint32_t(infoResult));
    appendWord(data, uint32_t(loadResult));
    appendWord(data, uint32_t(width));
    appendWord(data, uint32_t(height));
    return data + pixels;
}

std::string testPixels(int32_t width, int32_t height, int32_t seed) {
    std::string pixels;
    for (int32_t y = 0; y < height; ++y) {
        // Values wrap at 256: seed 1, row 1, column 2 gives 31 + 7 + 6 = 44.
        for (int32_t x = 0; x < width; ++x) pixels += char((seed * 31 + y * 7 + x * 3) & 0xFF);
    }
    return pixels;
}
