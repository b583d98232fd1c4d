// The tests' TIFF writers: little-endian, with one way of writing a directory entry.
#include "tests/support/tiff_files.h"

namespace {

// Strips beyond this are described but not written: enough for every test here.
uint32_t writtenRows(const TinyTiff& tiff) {
    // Strips given by the test set the count alone, even when it disagrees with the height.
    if (!tiff.strips.empty()) return uint32_t(tiff.strips.size());
    // Rounds up: 5 rows at 2 a strip give 3 strips. The sum is 64-bit so that a height near the
    // 32-bit limit does not wrap. rowsPerStrip must be at least 1 here.
    const uint64_t strips = (uint64_t(tiff.height) + tiff.rowsPerStrip - 1) / tiff.rowsPerStrip;
    return strips < 64 ? uint32_t(strips) : 64;
}

uint64_t stripBytes(const TinyTiff& tiff) {
    // Widened before multiplying, since width times bits can exceed 32 bits. The default 7 pixels
    // of 8 bits take 7 bytes a row.
    return (uint64_t(tiff.width) * tiff.bitsPerSample + 7) / 8 * tiff.rowsPerStrip;
}

// Must equal the number of entries tinyTiffBytes lists, because the offsets of everything after
// the directory are computed from it: 2 + 9 * 12 + 4 = 114 bytes.
constexpr uint32_t kTinyEntries = 9;
constexpr uint32_t kTinyDirectoryBytes = 2 + kTinyEntries * 12 + 4;

}  // namespace

void appendLittle16(std::string* out, uint32_t value) {
    out->push_back(char(value & 0xFF));
    out->push_back(char((value >> 8) & 0xFF));
}

void appendLittle32(std::string* out, uint32_t value) {
    appendLittle16(out, value & 0xFFFF);
    appendLittle16(out, value >> 16);
}

// A single SHORT sits in the first two bytes of the value word, which a little-endian LONG write of it
// gives.
void appendTiffDirectory(std::string* out, const std::vector<TiffEntry>& entries) {
    appendLittle16(out, uint32_t(entries.size()));
    for (const TiffEntry& entry : entries) {
        appendLittle16(out, entry.tag);
        appendLittle16(out, entry.type);
        appendLittle32(out, entry.count);
        appendLittle32(out, entry.value);
    }
    appendLittle32(out, 0);
}

std::string uncompressedTiff(const TestImage& image) {
    const bool rgb = image.bitsPerPixel == 24;
    // The strip follows the 8-byte file header: the byte-order mark, the number 42 and the
    // directory's offset.
    const uint32_t stripOffset = 8;
    const uint32_t stripBytes = uint32_t(image.rows.size());
    // The three SHORTs of RGB's bits per sample, then the directory, each on a word boundary.
    const uint32_t bitsOffset = stripOffset + stripBytes + (stripBytes & 1);
    // Six bytes for the three SHORTs and two of filler: 7 bytes of rows put bitsOffset at 16 and
    // the directory at 24.
    const uint32_t directoryOffset = bitsOffset + 6 + 2;
    std::string tiff = "II";
    appendLittle16(&tiff, 42);
    appendLittle32(&tiff, directoryOffset);
    tiff.append(image.rows.begin(), image.rows.end());
    if (stripBytes & 1) tiff += '\0';
    // Written for grey images too, so that directoryOffset holds for every depth, though only the
    // RGB entry points here.
    for (int i = 0; i < 3; ++i) appendLittle16(&tiff, 8);
    appendLittle16(&tiff, 0);
    // TIFF wants the entries in ascending order of tag.
    appendTiffDirectory(&tiff, {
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

// Each strip has a 4-byte offset and a 4-byte count ahead of the data: one strip starts the data
// at 8 + 114 + 8 = 130, five at 162.
uint32_t tinyTiffDataOffset(const TinyTiff& tiff) { return 8 + kTinyDirectoryBytes + writtenRows(tiff) * 8; }

std::string tinyTiffBytes(const TinyTiff& tiff) {
    const uint32_t rows = writtenRows(tiff);
    const uint32_t offsetsAt = 8 + kTinyDirectoryBytes;
    const uint32_t countsAt = offsetsAt + rows * 4;
    const uint32_t dataAt = tinyTiffDataOffset(tiff);
    const uint32_t perStrip = uint32_t(stripBytes(tiff) < 4096 ? stripBytes(tiff) : 4096);
    std::vector<std::string> strips = tiff.strips;
    // Runs on from strip to strip and wraps after 255: strips of 7 bytes hold 0 to 6, then 7 to
    // 13.
    uint8_t value = tiff.firstValue;
    // Adds nothing when the test gave its own strips, as rows is then their number.
    for (uint32_t r = uint32_t(strips.size()); r < rows; ++r) {
        std::string strip;
        for (uint32_t i = 0; i < perStrip; ++i) strip.push_back(char(value++));
        strips.push_back(strip);
    }
    std::string out = "II";
    appendLittle16(&out, 42);
    appendLittle32(&out, 8);
    // A single offset or count fits in the entry's value word and is stored there directly; with
    // more strips the word points at the tables. Those are written in both cases, so the data
    // offset needs no special case.
    appendTiffDirectory(&out, {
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
    // The order below must match offsetsAt, countsAt and dataAt: the offsets, the counts, then the
    // bytes. Offsets advance by each strip's real size, so strips may differ in length.
    uint32_t at = dataAt;
    for (const std::string& strip : strips) {
        appendLittle32(&out, at);
        at += uint32_t(strip.size());
    }
    for (const std::string& strip : strips) appendLittle32(&out, uint32_t(strip.size()));
    for (const std::string& strip : strips) out += strip;
    return out;
}

std::string fakeTiff(int32_t infoResult, int32_t loadResult, int32_t width, int32_t height, const std::string& pixels) {
    std::string data = "FAKETIFF";
    // The cast keeps the bit pattern of a negative result: -1 is written as four 0xFF bytes.
    appendLittle32(&data, uint32_t(infoResult));
    appendLittle32(&data, uint32_t(loadResult));
    appendLittle32(&data, uint32_t(width));
    appendLittle32(&data, uint32_t(height));
    return data + pixels;
}
