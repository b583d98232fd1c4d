// The first directory's checks, shared by both targets' decoders.
#include "toolkit/tiff/first_directory.h"

#include <cstring>

#include "toolkit/tiff/image_layout.h"

namespace {

enum Tag : uint16_t {
    kImageWidth = 256,
    kImageLength = 257,
    kBitsPerSample = 258,
    kCompression = 259,
    kPhotometric = 262,
    kFillOrder = 266,
    kStripOffsets = 273,
    kSamplesPerPixel = 277,
    kRowsPerStrip = 278,
    kStripByteCounts = 279,
    kPlanarConfig = 284,
    kPredictor = 317,
    kColourMap = 320,
    kTileWidth = 322,
    kTileLength = 323,
    kTileOffsets = 324,
    kTileByteCounts = 325,
    kInkSet = 332,
    kExtraSamples = 338,
    kJpegTables = 347,
};

constexpr uint16_t kTypeShort = 3;
constexpr uint16_t kTypeLong = 4;

// The tags the companion reads, each as its entry's 12 bytes.
const uint16_t kWantedTags[] = {kImageWidth,   kImageLength,    kBitsPerSample,   kCompression,  kPhotometric,
                                kFillOrder,    kStripOffsets,   kSamplesPerPixel, kRowsPerStrip, kStripByteCounts,
                                kPlanarConfig, kPredictor,      kColourMap,       kTileWidth,    kTileLength,
                                kTileOffsets,  kTileByteCounts, kInkSet,          kExtraSamples, kJpegTables};
constexpr size_t kWantedCount = sizeof kWantedTags / sizeof kWantedTags[0];

struct Entry {
    bool present = false;
    uint16_t type = 0;
    uint32_t count = 0;
    uint64_t dataAt = 0;  // where the values are: inside the entry itself when they fit in 4 bytes
};

struct Reader {
    KernelStream* stream;
    bool little;
    Entry entries[kWantedCount];
};

bool readExactly(KernelStream* stream, uint64_t at, void* into, uint32_t count) {
    return seekKernelStream(stream, at) && readKernelStream(stream, into, count) == count;
}

uint16_t word16(const uint8_t* bytes, bool little) {
    return little ? uint16_t(bytes[0] | bytes[1] << 8) : uint16_t(bytes[0] << 8 | bytes[1]);
}

uint32_t word32(const uint8_t* bytes, bool little) {
    return little ? uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24
                  : uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

// Bytes per value of the classic TIFF field types; 0 for a type the format does not define.
uint32_t typeSize(uint16_t type) {
    static const uint8_t sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    return type < sizeof sizes ? sizes[type] : 0;
}

Entry* entryFor(Reader* reader, uint16_t tag) {
    for (size_t i = 0; i < kWantedCount; ++i)
        if (kWantedTags[i] == tag) return &reader->entries[i];
    return nullptr;
}

const Entry& entry(const Reader& reader, uint16_t tag) {
    for (size_t i = 0; i < kWantedCount; ++i)
        if (kWantedTags[i] == tag) return reader.entries[i];
    static const Entry absent;
    return absent;
}

// Value index of a SHORT or LONG entry; false for another type or an index past its count.
bool valueAt(Reader* reader, const Entry& e, uint32_t index, uint32_t* value) {
    if (!e.present || index >= e.count || (e.type != kTypeShort && e.type != kTypeLong)) return false;
    const uint32_t size = typeSize(e.type);
    uint8_t bytes[4];
    if (!readExactly(reader->stream, e.dataAt + uint64_t(index) * size, bytes, size)) return false;
    *value = size == 2 ? word16(bytes, reader->little) : word32(bytes, reader->little);
    return true;
}

// The single value of a tag, or fallback when the tag is absent; false for a present tag that holds no
// usable value or more than one (libtiff ignores such a tag, which would make it read another image).
bool scalar(Reader* reader, uint16_t tag, uint32_t fallback, uint32_t* value) {
    const Entry& e = entry(*reader, tag);
    if (!e.present) {
        *value = fallback;
        return true;
    }
    return e.count == 1 && valueAt(reader, e, 0, value);
}

bool readEntries(Reader* reader, uint64_t directoryAt) {
    KernelStream* stream = reader->stream;
    uint8_t countBytes[2];
    if (directoryAt < 8 || !readExactly(stream, directoryAt, countBytes, sizeof countBytes)) return false;
    const uint16_t count = word16(countBytes, reader->little);
    if (count == 0 || directoryAt + 2 + uint64_t(count) * 12 + 4 > stream->size) return false;
    uint32_t previousTag = 0;
    for (uint16_t i = 0; i < count; ++i) {
        const uint64_t at = directoryAt + 2 + uint64_t(i) * 12;
        uint8_t bytes[12];
        if (!readExactly(stream, at, bytes, sizeof bytes)) return false;
        const uint16_t tag = word16(bytes, reader->little);
        // The format keeps entries in ascending order; the Windows decoder refuses others.
        if (i > 0 && tag <= previousTag) return false;
        previousTag = tag;
        const uint16_t type = word16(bytes + 2, reader->little);
        const uint32_t values = word32(bytes + 4, reader->little);
        const uint64_t dataBytes = uint64_t(values) * typeSize(type);
        uint64_t dataAt = at + 8;
        if (dataBytes > 4) {
            dataAt = word32(bytes + 8, reader->little);
            if (dataAt + dataBytes > stream->size) return false;  // every entry's data inside the file
        }
        Entry* wanted = entryFor(reader, tag);
        if (wanted == nullptr) continue;
        // libtiff refuses a tag it needs in a type it does not know; JPEG's tables are needed by JPEG alone.
        if (typeSize(type) == 0) {
            if (tag == kJpegTables) continue;
            return false;
        }
        *wanted = Entry{true, type, values, dataAt};
    }
    return true;
}

uint64_t bytesFor(uint64_t pixels, uint32_t bitsPerPixel) { return (pixels * bitsPerPixel + 7) / 8; }

bool isCcitt(uint16_t compression) { return compression >= 2 && compression <= 4; }
bool isJpeg(uint16_t compression) { return compression == 7; }
bool isKnownCompression(uint16_t compression) {
    return compression == 1 || isCcitt(compression) || compression == 5 || isJpeg(compression) || compression == 8 ||
           compression == 32946 || compression == 32773;
}

bool describeColour(Reader* reader, TiffDirectory* d) {
    switch (d->photometric) {
        case 0:
        case 1:
            d->colour = TiffColour::Grey;
            d->colourSamples = 1;
            d->whiteIsZero = d->photometric == 0;
            return d->bitsPerSample == 1 || d->bitsPerSample == 2 || d->bitsPerSample == 4 || d->bitsPerSample == 8 ||
                   d->bitsPerSample == 16;
        case 3: {
            d->colour = TiffColour::Palette;
            d->colourSamples = 1;
            if (d->bitsPerSample != 1 && d->bitsPerSample != 2 && d->bitsPerSample != 4 && d->bitsPerSample != 8)
                return false;
            const Entry& map = entry(*reader, kColourMap);
            if (!map.present || map.type != kTypeShort || map.count != 3u << d->bitsPerSample) return false;
            d->colourMapAt = map.dataAt;
            return true;
        }
        case 2:
            d->colour = TiffColour::Rgb;
            d->colourSamples = 3;
            return d->bitsPerSample == 4 || d->bitsPerSample == 8 || d->bitsPerSample == 16;
        case 5: {
            d->colour = TiffColour::Cmyk;
            d->colourSamples = 4;
            uint32_t inkSet = 0;
            if (!scalar(reader, kInkSet, 1, &inkSet) || inkSet != 1) return false;
            return d->bitsPerSample == 8 || d->bitsPerSample == 16;
        }
        case 6:  // only as JPEG writes it, which its codec turns into RGB
            d->colour = TiffColour::Rgb;
            d->colourSamples = 3;
            return isJpeg(d->compression) && d->bitsPerSample == 8;
        default: return false;
    }
}

bool describeCoding(TiffDirectory* d) {
    if (!isKnownCompression(d->compression)) return false;
    if (isCcitt(d->compression) && (d->bitsPerSample != 1 || d->samplesPerPixel != 1)) return false;
    const bool jpegColour = d->colour == TiffColour::Grey || d->colour == TiffColour::Rgb;
    if (isJpeg(d->compression) && (d->bitsPerSample != 8 || !jpegColour)) return false;
    if (d->predictor != 1 && d->predictor != 2) return false;
    const bool differencing = d->compression == 5 || d->compression == 8 || d->compression == 32946;
    if (d->predictor == 2 && (!differencing || (d->bitsPerSample != 8 && d->bitsPerSample != 16))) return false;
    return d->fillOrder == 1 || d->fillOrder == 2;
}

bool readSamples(Reader* reader, TiffDirectory* d) {
    uint32_t samples = 0, planar = 0;
    if (!scalar(reader, kSamplesPerPixel, 1, &samples) || samples == 0 || samples > kMaxSamplesPerPixel) return false;
    if (!scalar(reader, kPlanarConfig, 1, &planar) || (planar != 1 && planar != 2)) return false;
    d->samplesPerPixel = uint16_t(samples);
    d->separatePlanes = planar == 2 && samples > 1;
    // One size for every sample: the layouts we deliver know no mixed sizes.
    const Entry& bits = entry(*reader, kBitsPerSample);
    uint32_t first = 1;
    if (bits.present) {
        if (bits.count != 1 && bits.count != samples) return false;
        if (!valueAt(reader, bits, 0, &first)) return false;
        for (uint32_t i = 1; i < bits.count; ++i) {
            uint32_t next = 0;
            if (!valueAt(reader, bits, i, &next) || next != first) return false;
        }
    }
    d->bitsPerSample = uint16_t(first > 16 ? 0 : first);
    return first <= 16;
}

// The strips or tiles: as many as the geometry needs, each non-empty and inside the file.
bool checkBlocks(Reader* reader, TiffDirectory* d, uint64_t uncompressedBlockBytes) {
    const Entry& offsets = entry(*reader, d->tiled ? kTileOffsets : kStripOffsets);
    const Entry& counts = entry(*reader, d->tiled ? kTileByteCounts : kStripByteCounts);
    if (offsets.count < d->blockCount || counts.count < d->blockCount) return false;
    d->blockOffsetsAt = offsets.dataAt;
    d->blockOffsetsType = offsets.type;
    d->blockCountsAt = counts.dataAt;
    d->blockCountsType = counts.type;
    const uint32_t stripsPerPlane = d->tiled ? 0 : (d->height + d->rowsPerStrip - 1) / d->rowsPerStrip;
    for (uint32_t i = 0; i < d->blockCount; ++i) {
        uint32_t at = 0, bytes = 0;
        if (!valueAt(reader, offsets, i, &at) || !valueAt(reader, counts, i, &bytes)) return false;
        if (bytes == 0 || bytes > kMaxBlockBytes || uint64_t(at) + bytes > reader->stream->size) return false;
        if (d->compression != 1) continue;
        // Uncompressed data must hold its block whole; the last strip of a plane holds only its rows.
        uint64_t needed = uncompressedBlockBytes;
        if (!d->tiled && i % stripsPerPlane == stripsPerPlane - 1) {
            const uint32_t lastRows = d->height - (stripsPerPlane - 1) * d->rowsPerStrip;
            needed = uncompressedBlockBytes / d->rowsPerStrip * lastRows;
        }
        if (bytes < needed) return false;
    }
    return true;
}

bool checkLayout(Reader* reader, TiffDirectory* d) {
    const uint32_t planes = d->separatePlanes ? d->samplesPerPixel : 1;
    const uint32_t samplesPerBlockPixel = d->separatePlanes ? 1 : d->samplesPerPixel;
    const uint64_t storedRowBytes = bytesFor(d->width, uint32_t(d->bitsPerSample) * samplesPerBlockPixel);
    // The decoded row holds every sample of a pixel, also where the planes are stored apart.
    const uint64_t decodedBytes = bytesFor(d->width, uint32_t(d->bitsPerSample) * d->samplesPerPixel);
    const uint64_t deliveredRowBytes = bytesFor(d->width, uint32_t(deliveredBitsPerPixel(*d)));
    if (decodedBytes > kMaxBlockBytes || deliveredRowBytes > kMaxBlockBytes) return false;
    uint32_t imageSize = 0;
    if (!paddedImageSize(int32_t(d->width), int32_t(d->height), deliveredBitsPerPixel(*d), &imageSize)) return false;

    // Any tile tag makes libtiff read the image as tiled.
    d->tiled = entry(*reader, kTileWidth).present || entry(*reader, kTileLength).present ||
               entry(*reader, kTileOffsets).present || entry(*reader, kTileByteCounts).present;
    // Our own strip decoder reads no tiles: such previews are not written, and are refused on both targets.
    if (d->tiled && readByOwnStripsOnWindows(*d)) return false;
    if (d->tiled) {
        if (!scalar(reader, kTileWidth, 0, &d->tileWidth) || !scalar(reader, kTileLength, 0, &d->tileLength))
            return false;
        // The format's rule, which also puts every tile column on whole bytes.
        if (d->tileWidth == 0 || d->tileWidth % 16 != 0 || d->tileLength == 0 || d->tileLength % 16 != 0) return false;
        const uint64_t tileBytes =
            bytesFor(d->tileWidth, uint32_t(d->bitsPerSample) * samplesPerBlockPixel) * d->tileLength;
        if (tileBytes > kMaxBlockBytes) return false;
        const uint64_t across = (uint64_t(d->width) + d->tileWidth - 1) / d->tileWidth;
        const uint64_t down = (uint64_t(d->height) + d->tileLength - 1) / d->tileLength;
        const uint64_t blocks = across * down * planes;
        if (blocks > UINT32_MAX) return false;
        d->blockCount = uint32_t(blocks);
        return checkBlocks(reader, d, tileBytes);
    }
    uint32_t rowsPerStrip = 0;
    if (!scalar(reader, kRowsPerStrip, UINT32_MAX, &rowsPerStrip) || rowsPerStrip == 0) return false;
    d->rowsPerStrip = rowsPerStrip < d->height ? rowsPerStrip : d->height;
    const uint64_t stripBytes = storedRowBytes * d->rowsPerStrip;
    if (stripBytes > kMaxBlockBytes) return false;
    const uint64_t blocks = (uint64_t(d->height) + d->rowsPerStrip - 1) / d->rowsPerStrip * planes;
    if (blocks > UINT32_MAX) return false;
    d->blockCount = uint32_t(blocks);
    return checkBlocks(reader, d, stripBytes);
}

// The header, of either byte order, and the first directory's entries.
bool readHeaderAndEntries(Reader* reader) {
    uint8_t header[8];
    if (!readExactly(reader->stream, 0, header, sizeof header)) return false;
    const bool little = header[0] == 'I' && header[1] == 'I' && header[2] == 42 && header[3] == 0;
    const bool big = header[0] == 'M' && header[1] == 'M' && header[2] == 0 && header[3] == 42;
    if (!little && !big) return false;
    reader->little = little;
    return readEntries(reader, word32(header + 4, little));
}

// The first value of a SHORT or LONG tag; fallback when it is absent or holds none.
uint32_t firstValueOr(Reader* reader, uint16_t tag, uint32_t fallback) {
    uint32_t value = 0;
    return valueAt(reader, entry(*reader, tag), 0, &value) ? value : fallback;
}

}  // namespace

bool readStatedLayout(KernelStream* stream, StatedLayout* layout) {
    Reader reader{stream, true, {}};
    if (!readHeaderAndEntries(&reader)) return false;
    StatedLayout stated;
    stated.compression = firstValueOr(&reader, kCompression, stated.compression);
    stated.photometric = firstValueOr(&reader, kPhotometric, stated.photometric);
    stated.samplesPerPixel = firstValueOr(&reader, kSamplesPerPixel, stated.samplesPerPixel);
    stated.bitsPerSample = firstValueOr(&reader, kBitsPerSample, stated.bitsPerSample);
    stated.planarConfig = firstValueOr(&reader, kPlanarConfig, stated.planarConfig);
    stated.tiled = entry(reader, kTileWidth).present;
    *layout = stated;
    return true;
}

bool readFirstDirectory(KernelStream* stream, TiffDirectory* directory) {
    Reader reader{stream, true, {}};
    if (!readHeaderAndEntries(&reader)) return false;
    const bool little = reader.little;

    TiffDirectory d{};
    d.littleEndian = little;
    uint32_t compression = 0, photometric = 0, predictor = 0, fillOrder = 0;
    if (!scalar(&reader, kImageWidth, 0, &d.width) || !scalar(&reader, kImageLength, 0, &d.height)) return false;
    if (d.width == 0 || d.height == 0 || d.width > INT32_MAX || d.height > INT32_MAX) return false;
    if (!entry(reader, kPhotometric).present || !scalar(&reader, kPhotometric, 0, &photometric)) return false;
    if (!scalar(&reader, kCompression, 1, &compression) || !scalar(&reader, kPredictor, 1, &predictor) ||
        !scalar(&reader, kFillOrder, 1, &fillOrder))
        return false;
    d.photometric = uint16_t(photometric > 0xFFFF ? 0xFFFF : photometric);
    d.compression = uint16_t(compression > 0xFFFF ? 0 : compression);
    d.predictor = uint16_t(predictor > 0xFFFF ? 0 : predictor);
    d.fillOrder = uint8_t(fillOrder > 2 ? 0 : fillOrder);
    if (!readSamples(&reader, &d) || !describeColour(&reader, &d) || !describeCoding(&d)) return false;
    // Extra samples must be declared as such: the Windows decoder refuses undeclared ones, libtiff guesses.
    if (d.samplesPerPixel < d.colourSamples) return false;
    const Entry& extra = entry(reader, kExtraSamples);
    const uint32_t extras = uint32_t(d.samplesPerPixel - d.colourSamples);
    if (extras > 0 ? !extra.present || extra.count != extras : extra.present) return false;
    for (uint32_t i = 0; i < extras; ++i) {  // unspecified, associated alpha, unassociated alpha
        uint32_t kind = 0;
        if (!valueAt(&reader, extra, i, &kind) || kind > 2) return false;
    }
    // 4-bit RGB with extras is read by neither decoder as the rules want.
    if (d.colour == TiffColour::Rgb && d.bitsPerSample == 4 && extras > 0) return false;
    if (!checkLayout(&reader, &d)) return false;
    // The tables JPEG strips and tiles share; kept where they are, for a decoder that reads the streams
    // itself.
    const Entry& tables = entry(reader, kJpegTables);
    if (isJpeg(d.compression) && tables.present) {
        if (typeSize(tables.type) != 1 || tables.count > kMaxBlockBytes) return false;
        d.jpegTablesAt = tables.dataAt;
        d.jpegTablesBytes = tables.count;
    }
    *directory = d;
    return true;
}

bool readByOwnStripsOnWindows(const TiffDirectory& d) {
    const bool grey = d.colour == TiffColour::Grey;
    return d.separatePlanes || (grey && (d.bitsPerSample == 2 || d.samplesPerPixel > 1)) ||
           (d.bitsPerSample == 16 && !d.littleEndian);
}

bool blockLocation(KernelStream* stream, const TiffDirectory& d, uint32_t index, uint32_t* offset, uint32_t* bytes) {
    Reader reader{stream, d.littleEndian, {}};
    const Entry offsets{true, d.blockOffsetsType, d.blockCount, d.blockOffsetsAt};
    const Entry counts{true, d.blockCountsType, d.blockCount, d.blockCountsAt};
    return valueAt(&reader, offsets, index, offset) && valueAt(&reader, counts, index, bytes);
}

DecodedRows expectedRows(const TiffDirectory& d) {
    // JPEG's codec delivers RGB without extras; planes stored apart are interleaved without them.
    const uint16_t samples = d.photometric == 6 || d.separatePlanes ? d.colourSamples : d.samplesPerPixel;
    return DecodedRows{d.colour, uint8_t(d.bitsPerSample), uint8_t(samples), d.whiteIsZero, false};
}

int32_t deliveredBitsPerPixel(const TiffDirectory& d) { return deliveredBitsPerPixel(d.colour, d.bitsPerSample); }
