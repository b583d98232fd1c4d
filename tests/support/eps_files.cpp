// The tests' EPS files, built line by line.
#include "tests/support/eps_files.h"

#include <cstdio>

#include "tests/support/test_files.h"

namespace {

const char kHeaderLine[] = "%!PS-Adobe-3.0 EPSF-3.0";
// Contains no image call, so in a file built around it the TIFF preview is the only raster.
const char kShortPostScript[] = "%!PS-Adobe-3.0 EPSF-3.0\r\n%%BoundingBox: 0 0 1 1\r\n%%EOF\r\n";

// Writes the low byte first whatever the machine's own byte order: 0x1234 becomes 34 12.
void putLittle16(std::string& out, uint32_t value) {
    out += char(value & 0xFF);
    out += char((value >> 8) & 0xFF);
}

void putLittle32(std::string& out, uint32_t value) {
    putLittle16(out, value & 0xFFFF);
    putLittle16(out, value >> 16);
}

std::string imageCallOf(const TestImage& image) {
    // The image call wants bits per component, not per pixel: 24 becomes 8 with three components,
    // 32 becomes 8 with four, and smaller depths pass through unchanged.
    const int32_t bitsPerSample = image.bitsPerPixel >= 24 ? 8 : image.bitsPerPixel;
    if (image.bitsPerPixel == 24) return imageCallLine(image.width, image.height, bitsPerSample, "false 3 colorimage");
    if (image.bitsPerPixel == 32) return imageCallLine(image.width, image.height, bitsPerSample, "false 4 colorimage");
    return imageCallLine(image.width, image.height, bitsPerSample);
}

}  // namespace

std::string epsWithLines(const std::vector<std::string>& lines) {
    std::vector<std::string> all = {kHeaderLine};
    all.insert(all.end(), lines.begin(), lines.end());
    return crlfLines(all);
}

std::string imageCallLine(int32_t width, int32_t height, int32_t bits, const std::string& operatorWords) {
    const std::string w = std::to_string(width);
    const std::string h = std::to_string(height);
    // The matrix [w 0 0 -h 0 h] tells PostScript that the data starts with the top row. A 2 x 3
    // image of 8 bits begins "2 3 8 [2 0 0 -3 0 3]".
    return w + " " + h + " " + std::to_string(bits) + " [" + w + " 0 0 -" + h + " 0 " + h +
           "] {currentfile picstr readhexstring pop} " + operatorWords;
}

std::string imageCallEps(int32_t width, int32_t height, int32_t bits, const std::string& data,
                         const std::string& operatorWords) {
    // The data goes in untouched after the call line, so a test can supply digits that are short,
    // broken or oddly spaced.
    return epsWithLines({imageCallLine(width, height, bits, operatorWords)}) + data;
}

// Builds a complete text EPS from a test image. Each row starts on a new line and is wrapped at
// lineDigits; since digits come in pairs, an odd limit such as 7 breaks after 8.
std::string hexEpsFile(const TestImage& image, bool lowerCaseDigits, int lineDigits) {
    const char* digits = lowerCaseDigits ? "0123456789abcdef" : "0123456789ABCDEF";
    char line[200];
    std::string file = "%!PS-Adobe-3.0 EPSF-3.0\r\n";
    std::snprintf(line, sizeof line, "%%%%BoundingBox: 0 0 %d %d\r\n", image.width, image.height);
    file += line;
    // The string holds one row, so each readhexstring call consumes exactly one row of digits.
    std::snprintf(line, sizeof line, "/picstr %d string def\r\n", image.bytesPerRow());
    file += line;
    std::snprintf(line, sizeof line, "%d %d scale\r\n", image.width, image.height);
    file += line;
    file += imageCallOf(image) + "\r\n";
    const size_t bytesPerRow = size_t(image.bytesPerRow());
    for (int32_t r = 0; r < image.height; ++r) {
        int inLine = 0;
        for (size_t i = 0; i < bytesPerRow; ++i) {
            // The rows lie end to end in one array, so row r starts at r * bytesPerRow.
            const uint8_t byte = image.rows[size_t(r) * bytesPerRow + i];
            file += digits[byte >> 4];
            file += digits[byte & 15];
            inLine += 2;
            if (inLine >= lineDigits) {
                file += "\r\n";
                inLine = 0;
            }
        }
        // Written even when the wrap has just ended the line: a row of 60 bytes wrapped at 120
        // digits is followed by an empty line.
        file += "\r\n";
    }
    file += "%%Trailer\r\nshowpage\r\n";
    return file;
}

// Takes the digit lines as given and does not compare them with the size, so a test can declare
// one size and supply data for another. One component uses image; three give "false 3 colorimage".
std::string hexImageEps(int width, int height, int bits, int components, const std::vector<std::string>& hexLines) {
    const std::string w = std::to_string(width), h = std::to_string(height);
    const std::string call = imageCallLine(
        width, height, bits, components == 1 ? "image" : "false " + std::to_string(components) + " colorimage");
    std::vector<std::string> lines = {kHeaderLine, "%%BoundingBox: 0 0 " + w + " " + h, "/picstr " + w + " string def",
                                      call};
    lines.insert(lines.end(), hexLines.begin(), hexLines.end());
    lines.push_back("showpage");
    return crlfLines(lines);
}

// The header in the layout the module's writer produces, compared byte for byte by the round-trip
// test, so spacing and line order matter. Sizes arrive as text and are inserted unchanged; w and h
// are pixels, sw and sh the scaled size.
std::vector<std::string> headerLines(const std::string& w, const std::string& h, const std::string& sw,
                                     const std::string& sh) {
    return {
        "%!PS-Adobe-3.0 EPSF-3.0",
        "%%TemplateBox:0 0 " + w + " " + h,
        "%%BoundingBox: 0 0 " + sw + " " + sh,
        "%%PageOrigin:0 0",
        "/width " + w + " def",
        "/height " + h + " def",
        "/pixwidth " + sw + " def",
        "/pixheight " + sh + " def",
        "/picstr width string def",
        "/dopic {",
        "gsave",
        "width height 8",
        "[width 0 0 height neg 0 height]",
        "{currentfile picstr readhexstring pop}",
        "image",
        "grestore",
        "} def",
        "pixwidth pixheight scale",
        "dopic",
    };
}

std::vector<std::string> rowLines(const std::vector<uint8_t>& row) {
    // Starts with one empty line, so lines.back() is valid from the first byte and an empty row
    // yields one empty line.
    std::vector<std::string> lines(1);
    for (uint8_t byte : row) {
        if (lines.back().size() == 120) lines.emplace_back();
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", byte);
        lines.back() += pair;
    }
    // A row that ends exactly on a full line gets an empty line after it: 60 bytes give 120 digits
    // and then nothing, while 61 give 120 digits and then 2.
    if (lines.back().size() == 120) lines.emplace_back();
    return lines;
}

const std::vector<std::string>& trailerLines() {
    static const std::vector<std::string> lines = {"%%Trailer", "showpage"};
    return lines;
}

std::string writerLayoutEps(int32_t width, int32_t height, const ByteRows& rows) {
    // The scaled size is 1.25 times the pixels, rounded down: 100 becomes 125, 61 becomes 76 and 1
    // stays 1. Multiplying before dividing keeps the quarter from being lost.
    std::vector<std::string> lines =
        headerLines(std::to_string(width), std::to_string(height), std::to_string(width * 1250 / 1000),
                    std::to_string(height * 1250 / 1000));
    for (const std::vector<uint8_t>& row : rows) {
        const std::vector<std::string> rowText = rowLines(row);
        lines.insert(lines.end(), rowText.begin(), rowText.end());
    }
    lines.insert(lines.end(), trailerLines().begin(), trailerLines().end());
    return crlfLines(lines);
}

std::string binaryHeaderEps(const std::string& postScript, const std::string& tiff, bool withTiff) {
    std::string file = "\xC5\xD0\xD3\xC6";
    // The header is 4 signature bytes, six 32-bit fields and one 16-bit field: 4 + 24 + 2 = 30.
    // Adding a field means changing this offset too.
    const uint32_t postScriptOffset = 30;
    const uint32_t tiffOffset = postScriptOffset + uint32_t(postScript.size());
    putLittle32(file, postScriptOffset);
    putLittle32(file, uint32_t(postScript.size()));
    // In this header format the second offset and length describe a Windows metafile; zeros say
    // there is none.
    putLittle32(file, 0);
    putLittle32(file, 0);
    putLittle32(file, withTiff ? tiffOffset : 0);
    putLittle32(file, withTiff ? uint32_t(tiff.size()) : 0);
    putLittle16(file, 0xFFFF);
    // The TIFF bytes are appended even when withTiff is false, which makes a file whose header
    // denies a preview that is physically there.
    return file + postScript + tiff;
}

std::string shortPreviewEps(const std::string& tiff, bool withTiff, uint32_t padding) {
    // The padding sits in a PostScript comment and moves the TIFF one byte at a time: it starts at
    // offset 89 with no padding and at 90 with one, so odd and even offsets can both be tried.
    return binaryHeaderEps(kShortPostScript + ("%" + std::string(padding, 'x') + "\r\n"), tiff, withTiff);
}
