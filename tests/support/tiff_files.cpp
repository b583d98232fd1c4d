// The tests' TIFF writers: little-endian, with one way of writing a directory entry.
#include "tests/support/tiff_files.h"

namespace {

void put16(std::string* out, uint32_t value) {
    out->push_back(char(value & 0xFF));
    out->push_back(char((value >> 8) & 0xFF));
}

void put32(std::string* out, uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

struct Entry {
    uint16_t tag;
    uint16_t type;  // 3 SHORT, 4 LONG
    uint32_t count;
    uint32_t value;  // the value itself, or the offset of the values when they do not fit in 4 bytes
};

// The entry count, the entries and the zero offset of no next directory. A single SHORT sits in the
// first two bytes of the value word, which a little-endian LONG write of it gives.
void putDirectory(std::string* out, const std::vector<Entry>& entries) {
    put16(out, uint32_t(entries.size()));
    for (const Entry& entry : entries) {
        put16(out, entry.tag);
        put16(out, entry.type);
        put32(out, entry.count);
        put32(out, entry.value);
    }
    put32(out, 0);
}

// Strips beyond this are described but not written: enough for every test here.
uint32_t writtenRows(const TinyTiff& tiff) {
    if (!tiff.strips.empty()) return uint32_t(tiff.strips.size());
    const uint64_t strips = (uint64_t(tiff.height) + tiff.rowsPerStrip - 1) / tiff.rowsPerStrip;
    return strips < 64 ? uint32_t(strips) : 64;
}

uint64_t stripBytes(const TinyTiff& tiff) {
    return (uint64_t(tiff.width) * tiff.bitsPerSample + 7) / 8 * tiff.rowsPerStrip;
}

constexpr uint32_t kTinyEntries = 9;
constexpr uint32_t kTinyDirectoryBytes = 2 + kTinyEntries * 12 + 4;

}  // namespace

std::string uncompressedTiff(const TestImage& image) {
    const bool rgb = image.bitsPerPixel == 24;
    const uint32_t stripOffset = 8;
    const uint32_t stripBytes = uint32_t(image.rows.size());
    // The three SHORTs of RGB's bits per sample, then the directory, each on a word boundary.
    const uint32_t bitsOffset = stripOffset + stripBytes + (stripBytes & 1);
    const uint32_t directoryOffset = bitsOffset + 6 + 2;
    std::string tiff = "II";
    put16(&tiff, 42);
    put32(&tiff, directoryOffset);
    tiff.append(image.rows.begin(), image.rows.end());
    if (stripBytes & 1) tiff += '\0';
    for (int i = 0; i < 3; ++i) put16(&tiff, 8);
    put16(&tiff, 0);
    putDirectory(&tiff, {
                            {256, 4, 1, uint32_t(image.width)},
                            {257, 4, 1, uint32_t(image.height)},
                            {258, 3, rgb ? 3u : 1u, rgb ? bitsOffset : uint32_t(image.bitsPerPixel)},
                            {259, 3, 1, 1},              // no compression
                            {262, 3, 1, rgb ? 2u : 1u},  // RGB, or black is zero
                            {273, 4, 1, stripOffset},
                            {277, 3, 1, rgb ? 3u : 1u},
                            {278, 4, 1, uint32_t(image.height)},
                            {279, 4, 1, stripBytes},
                            {284, 3, 1, 1},  // samples interleaved
                        });
    return tiff;
}

uint32_t tinyTiffDataOffset(const TinyTiff& tiff) { return 8 + kTinyDirectoryBytes + writtenRows(tiff) * 8; }

std::string tinyTiffBytes(const TinyTiff& tiff) {
    const uint32_t rows = writtenRows(tiff);
    const uint32_t offsetsAt = 8 + kTinyDirectoryBytes;
    const uint32_t countsAt = offsetsAt + rows * 4;
    const uint32_t dataAt = tinyTiffDataOffset(tiff);
    const uint32_t perStrip = uint32_t(stripBytes(tiff) < 4096 ? stripBytes(tiff) : 4096);
    std::vector<std::string> strips = tiff.strips;
    uint8_t value = tiff.firstValue;
    for (uint32_t r = uint32_t(strips.size()); r < rows; ++r) {
        std::string strip;
        for (uint32_t i = 0; i < perStrip; ++i) strip.push_back(char(value++));
        strips.push_back(strip);
    }
    std::string out = "II";
    put16(&out, 42);
    put32(&out, 8);
    putDirectory(&out, {
                           {256, 4, 1, tiff.width},
                           {257, 4, 1, tiff.height},
                           {258, 3, 1, tiff.bitsPerSample},
                           {259, 3, 1, tiff.compression},
                           {262, 3, 1, tiff.photometric},
                           {273, 4, rows, rows == 1 ? dataAt : offsetsAt},
                           {277, 3, 1, 1},
                           {278, 4, 1, tiff.rowsPerStrip},
                           {279, 4, rows, rows == 1 ? uint32_t(strips[0].size()) : countsAt},
                       });
    uint32_t at = dataAt;
    for (const std::string& strip : strips) {
        put32(&out, at);
        at += uint32_t(strip.size());
    }
    for (const std::string& strip : strips) put32(&out, uint32_t(strip.size()));
    for (const std::string& strip : strips) out += strip;
    return out;
}

std::string fakeTiff(int32_t infoResult, int32_t loadResult, int32_t width, int32_t height,
                     const std::string& pixels) {
    std::string data = "FAKETIFF";
    put32(&data, uint32_t(infoResult));
    put32(&data, uint32_t(loadResult));
    put32(&data, uint32_t(width));
    put32(&data, uint32_t(height));
    return data + pixels;
}
