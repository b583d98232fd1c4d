// The test's own TIFF writer: little-endian, directory at offset 8, strip tables after it, then data.
#include "tests/tiff/tiny_tiff.h"

#include <vector>

namespace {

struct Entry {
    uint16_t tag;
    uint16_t type;  // 3 short, 4 long
    uint32_t count;
    uint32_t value;  // the value itself, or the offset of the values when count > 1
};

void put16(std::string* out, uint16_t v) { out->append({char(v & 0xFF), char(v >> 8)}); }
void put32(std::string* out, uint32_t v) {
    put16(out, uint16_t(v & 0xFFFF));
    put16(out, uint16_t(v >> 16));
}

// Sizes the entry array and is also written as the directory's count. Every offset below depends
// on it: 2 + 9 * 12 + 4 makes a directory of 114 bytes.
constexpr uint32_t kEntries = 9;
constexpr uint32_t kDirectoryBytes = 2 + kEntries * 12 + 4;

// Strips beyond this are described but not written: enough for every test here.
uint32_t writtenRows(const TinyTiff& tiff) {
    // Strips given by the test set the count alone, whatever height and rowsPerStrip claim.
    // Without them rowsPerStrip must not be 0, as it divides below.
    if (!tiff.strips.empty()) return uint32_t(tiff.strips.size());
    // Rounds up, so a short last strip counts: 5 rows at 2 per strip make 3.
    const uint64_t strips = (uint64_t(tiff.height) + tiff.rowsPerStrip - 1) / tiff.rowsPerStrip;
    return strips < 64 ? uint32_t(strips) : 64;
}

uint64_t stripBytes(const TinyTiff& tiff) {
    return (uint64_t(tiff.width) * tiff.bitsPerSample + 7) / 8 * tiff.rowsPerStrip;
}

}  // namespace

// Each strip takes 8 bytes in the tables, 4 for its offset and 4 for its size. The default five
// strips put the data at 8 + 114 + 40 = 162.
uint32_t tinyTiffDataOffset(const TinyTiff& tiff) { return 8 + kDirectoryBytes + writtenRows(tiff) * 8; }

std::string tinyTiffBytes(const TinyTiff& tiff) {
    const uint32_t rows = writtenRows(tiff);
    const uint32_t offsetsAt = 8 + kDirectoryBytes;
    const uint32_t countsAt = offsetsAt + rows * 4;
    const uint32_t dataAt = tinyTiffDataOffset(tiff);
    const uint32_t perStrip = uint32_t(stripBytes(tiff) < 4096 ? stripBytes(tiff) : 4096);
    std::vector<std::string> strips = tiff.strips;
    // Counts on from strip to strip and wraps from 255 to 0.
    uint8_t value = tiff.firstValue;
    for (uint32_t r = uint32_t(strips.size()); r < rows; ++r) {
        std::string strip;
        for (uint32_t i = 0; i < perStrip; ++i) strip.push_back(char(value++));
        strips.push_back(strip);
    }
    // A single strip's offset and size stand in the entry itself, as TIFF requires of a value that
    // fits in four bytes; with more strips the entry points to the tables.
    const Entry entries[kEntries] = {
        {256, 4, 1, tiff.width},
        {257, 4, 1, tiff.height},
        {258, 3, 1, tiff.bitsPerSample},
        {259, 3, 1, tiff.compression},
        {262, 3, 1, tiff.photometric},
        {273, 4, rows, rows == 1 ? dataAt : offsetsAt},
        {277, 3, 1, 1},
        {278, 4, 1, tiff.rowsPerStrip},
        {279, 4, rows, rows == 1 ? uint32_t(strips[0].size()) : countsAt},
    };
    std::string out = "II*";
    out.push_back('\0');
    put32(&out, 8);
    put16(&out, kEntries);
    for (const Entry& entry : entries) {
        put16(&out, entry.tag);
        put16(&out, entry.type);
        put32(&out, entry.count);
        put32(&out, entry.value);
    }
    put32(&out, 0);
    uint32_t at = dataAt;
    // Offsets add up the real sizes, so strips of different lengths work. The tables are written
    // even for one strip, because dataAt counts them.
    for (const std::string& strip : strips) {
        put32(&out, at);
        at += uint32_t(strip.size());
    }
    for (const std::string& strip : strips) put32(&out, uint32_t(strip.size()));
    for (const std::string& strip : strips) out += strip;
    return out;
}
