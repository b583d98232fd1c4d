#include "toolkit/host/load_callbacks.h"

#include <cstring>

#include "filter/result_codes.h"
#include "toolkit/harness/file_description.h"
#include "toolkit/host/host_limits.h"
#include "toolkit/host/image_reader.h"
#include "toolkit/host/pixel_conversion.h"
#include "toolkit/kernel/kernel_toolkit.h"

namespace {

thread_local LoadSession* currentLoad = nullptr;

// The colour of palette index i, or, with no palette to go by, the index spread over 0..255.
void paletteColour(uint32_t index, int32_t bitsPerPixel, const uint8_t* entries, int32_t count, uint8_t* rgb) {
    if (entries != nullptr && int32_t(index) < count) {
        // Entries hold blue, green, red and a zero byte.
        rgb[0] = entries[4 * index + 2];
        rgb[1] = entries[4 * index + 1];
        rgb[2] = entries[4 * index];
        return;
    }
    const uint8_t grey = scaleSample(index, (1u << bitsPerPixel) - 1);
    rgb[0] = rgb[1] = rgb[2] = grey;
}

void putPixel(const uint8_t* rgb, int32_t channels, uint8_t* samples) {
    if (channels == 1) {
        samples[0] = lumaGrey(rgb[0], rgb[1], rgb[2]);
    } else {
        samples[0] = rgb[0];
        samples[1] = rgb[1];
        samples[2] = rgb[2];
    }
}

bool stopLoad(LoadSession* session, const std::string& message) {
    session->error = message;
    return false;
}

// True when some palette entry is not a grey (blue, green and red the same).
bool paletteHasColour(const uint8_t* entries, int32_t count) {
    for (int32_t i = 0; entries != nullptr && i < count; ++i) {
        const uint8_t* entry = entries + 4 * i;
        if (entry[0] != entry[1] || entry[1] != entry[2]) return true;
    }
    return false;
}

// An output that takes either kind gets grey for grey palettes and colour for everything else.
bool startOutput(LoadSession* session, const uint8_t* paletteEntries, int32_t paletteCount) {
    const FltFileInfo& info = session->info;
    int32_t channels = session->writer->preferredChannels();
    if (channels == 0) channels = info.bitsPerPixel > 8 || paletteHasColour(paletteEntries, paletteCount) ? 3 : 1;
    if (info.width <= 0 || info.width > kMaxImageSide)
        return stopLoad(session, "unsupported image width " + std::to_string(info.width));
    session->outputChannels = channels;
    session->outputRow.assign(size_t(info.width) * size_t(channels), 0);
    if (!session->writer->begin(info.width, info.height, channels)) return stopLoad(session, session->writer->error());
    session->started = true;
    startProgress(&session->progress, session->progressStream, "loading", info.width, info.height);
    return true;
}

// Speed: an 8-bit grey output whose palette maps every index to its own grey takes the module's row
// as it stands, without a conversion or a copy.
bool rowGoesOutAsItIs(const LoadSession* session, const uint8_t* entries, int32_t count) {
    if (session->info.bitsPerPixel != 8 || session->outputChannels != 1) return false;
    for (int32_t i = 0; entries != nullptr && i < count && i < 256; ++i) {
        const uint8_t* entry = entries + 4 * i;
        if (entry[0] != i || entry[1] != i || entry[2] != i) return false;
    }
    return true;
}

// A row of a bottom-first bitmap: kept in its place from the top; after the last, all go out.
bool holdRow(LoadSession* session, const uint8_t* samples) {
    const FltFileInfo& info = session->info;
    const size_t rowBytes = size_t(info.width) * size_t(session->outputChannels);
    if (session->heldRows.empty()) {
        if (uint64_t(rowBytes) * uint64_t(info.height) > kMaxHeldImageBytes)
            return stopLoad(session, "a picture stored bottom row first that is too large to turn upright");
        session->heldRows.assign(rowBytes * size_t(info.height), 0);
    }
    std::memcpy(session->heldRows.data() + rowBytes * size_t(info.height - 1 - session->nextRow), samples, rowBytes);
    ++session->nextRow;
    showProgress(&session->progress, session->nextRow);
    if (session->nextRow < info.height) return true;
    for (int32_t y = 0; y < info.height; ++y) {
        if (!session->writer->writeRow(session->heldRows.data() + rowBytes * size_t(y)))
            return stopLoad(session, session->writer->error());
    }
    return true;
}

bool takeRow(LoadSession* session, FltBitmap* bitmap, const uint8_t* row, int32_t rowIndex, int32_t rowCount) {
    // The output is written as the rows come (or, bottom first, once all have come), so they must come
    // one at a time, in the order the bitmap says.
    if (rowCount != 1 || rowIndex != session->nextRow)
        return stopLoad(session, "the rows did not arrive one by one from the top");
    int32_t paletteCount = 0;
    const uint8_t* entries = bitmap->palette != 0 ? KernelPaletteEntries(bitmap->palette, &paletteCount) : nullptr;
    if (!session->started && !startOutput(session, entries, paletteCount)) return false;
    if (bitmap->rowOrder == kRowOrderBottomUp) {
        if (!convertLoadedRow(row, session->info.width, session->info.bitsPerPixel, entries, paletteCount,
                              session->outputChannels, session->outputRow.data()))
            return stopLoad(session, "unsupported bits per pixel " + std::to_string(session->info.bitsPerPixel));
        return holdRow(session, session->outputRow.data());
    }
    if (rowGoesOutAsItIs(session, entries, paletteCount)) {
        if (!session->writer->writeRow(row)) return stopLoad(session, session->writer->error());
        ++session->nextRow;
        showProgress(&session->progress, session->nextRow);
        return true;
    }
    if (!convertLoadedRow(row, session->info.width, session->info.bitsPerPixel, entries, paletteCount,
                          session->outputChannels, session->outputRow.data()))
        return stopLoad(session, "unsupported bits per pixel " + std::to_string(session->info.bitsPerPixel));
    if (!session->writer->writeRow(session->outputRow.data())) return stopLoad(session, session->writer->error());
    ++session->nextRow;
    showProgress(&session->progress, session->nextRow);
    return true;
}

}  // namespace

LoadSessionScope::LoadSessionScope(LoadSession* session) { currentLoad = session; }
LoadSessionScope::~LoadSessionScope() { currentLoad = nullptr; }

int32_t FLT_CALL describeForLoad(const char* fileName, FltFileInfo* info) {
    LoadSession* session = currentLoad;
    if (session == nullptr) return ResultBadFormat;
    session->describeResult = describeFile(*session->module, fileName, info);
    if (session->describeResult == ResultSuccess) {
        session->info = *info;
        if (session->bitmap != nullptr) {
            session->bitmap->width = info->width;
            session->bitmap->height = info->height;
        }
    }
    return session->describeResult;
}

int32_t FLT_CALL takeLoadedRow(HostWord userData, FltBitmap* bitmap, uint8_t* row, int32_t rowFlags, int32_t rowIndex,
                               int32_t rowCount, HostWord arg) {
    (void)rowFlags;
    (void)arg;
    LoadSession* session = reinterpret_cast<LoadSession*>(userData);
    // Nothing may escape into the module: any failure becomes a result that stops the load.
    try {
        return takeRow(session, bitmap, row, rowIndex, rowCount) ? ResultSuccess : ResultNotRecognized;
    } catch (...) {
        session->error = "not enough memory";
        return ResultNoMemory;
    }
}

bool convertLoadedRow(const uint8_t* row, int32_t width, int32_t bitsPerPixel, const uint8_t* paletteEntries,
                      int32_t paletteCount, int32_t channels, uint8_t* samples) {
    uint8_t rgb[3];
    switch (bitsPerPixel) {
        case 1:
        case 4:
        case 8: {
            // Speed: the output samples of each index are worked out once per row, not once per pixel.
            const uint32_t mask = (1u << bitsPerPixel) - 1;
            uint8_t indexSamples[256 * 3];
            for (uint32_t index = 0; index <= mask; ++index) {
                paletteColour(index, bitsPerPixel, paletteEntries, paletteCount, rgb);
                putPixel(rgb, channels, indexSamples + index * uint32_t(channels));
            }
            if (bitsPerPixel == 8 && channels == 1) {
                bool identity = true;
                for (uint32_t index = 0; index <= mask && identity; ++index) identity = indexSamples[index] == index;
                if (identity) {
                    std::memcpy(samples, row, size_t(width));
                    return true;
                }
                for (int32_t x = 0; x < width; ++x) samples[x] = indexSamples[row[x]];
                return true;
            }
            const int32_t perByte = 8 / bitsPerPixel;
            for (int32_t x = 0; x < width; ++x) {
                // The leftmost pixel sits in the highest bits of its byte.
                const int32_t shift = (perByte - 1 - x % perByte) * bitsPerPixel;
                const uint32_t index = (uint32_t(row[x / perByte]) >> shift) & mask;
                const uint8_t* from = indexSamples + index * uint32_t(channels);
                uint8_t* to = samples + size_t(x) * size_t(channels);
                for (int32_t c = 0; c < channels; ++c) to[c] = from[c];
            }
            return true;
        }
        case 24:
            for (int32_t x = 0; x < width; ++x)
                putPixel(row + 3 * size_t(x), channels, samples + size_t(x) * size_t(channels));
            return true;
        case 32:
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t* cmyk = row + 4 * size_t(x);
                rgb[0] = inkToColour(cmyk[0], cmyk[3]);
                rgb[1] = inkToColour(cmyk[1], cmyk[3]);
                rgb[2] = inkToColour(cmyk[2], cmyk[3]);
                putPixel(rgb, channels, samples + size_t(x) * size_t(channels));
            }
            return true;
        default: return false;
    }
}
