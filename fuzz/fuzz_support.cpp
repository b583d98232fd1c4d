/*
 * Gives the fuzz targets their shared surroundings: the loaded module, an in-memory file system
 * checked for leaks, and a one-line record of what each input led to. A target gets the module
 * first, then creates a FuzzFiles, runs an entry point and releases what it holds before that
 * object is destroyed. The note functions append to a line that a caller may register; without one
 * they do nothing, while the checks still abort.
 */
#include "fuzz/fuzz_support.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "filter/result_codes.h"
#include "toolkit/harness/file_description.h"
#include "toolkit/kernel/kernel_toolkit.h"

const FilterModule& fuzzModule() {
    // Loaded on the first call and kept for the process. Targets call this before creating
    // FuzzFiles, so that whatever the module holds from loading is already in the starting counts.
    static const FilterModule module = [] {
        FilterModule loaded;
        std::string error;
        if (!loadFilterModule(hostProgramFolder() + "/ZPEPS80N.DLL", &loaded, &error)) {
            std::fprintf(stderr, "fuzz: %s\n", error.c_str());
            std::abort();
        }
        return loaded;
    }();
    return module;
}

// The starting counts are a baseline rather than zero, since the module stays loaded from one
// input to the next.
FuzzFiles::FuzzFiles(const uint8_t* data, size_t size)
    : blocks_(KernelTestLiveBlocks()),
      handles_(KernelTestOpenHandles()),
      bitmaps_(KernelTestLiveBitmaps()),
      palettes_(KernelTestLivePalettes()),
      scope_(&files_) {
    files_.put(kFuzzInputName, std::vector<uint8_t>(data, data + size));
}

// Runs after the target's own releases, on early returns too. Kernel counts must be back at their
// baseline, but the in-memory files belong to this object alone, so their open handles must be
// zero.
FuzzFiles::~FuzzFiles() {
    const bool clean = KernelTestLiveBlocks() == blocks_ && KernelTestOpenHandles() == handles_ &&
                       KernelTestLiveBitmaps() == bitmaps_ && KernelTestLivePalettes() == palettes_ &&
                       files_.openHandles() == 0 && scope_.hooksInPlace();
    if (!clean) {
        std::fprintf(stderr,
                     "fuzz: left behind: blocks %d -> %d, handles %d -> %d, memory handles %d, bitmaps %d -> %d, "
                     "palettes %d -> %d, hooks %s\n",
                     blocks_, KernelTestLiveBlocks(), handles_, KernelTestOpenHandles(), files_.openHandles(), bitmaps_,
                     KernelTestLiveBitmaps(), palettes_, KernelTestLivePalettes(),
                     scope_.hooksInPlace() ? "in place" : "exchanged");
        std::abort();
    }
}

int32_t identifyWith(const FilterModule& module, const char* name, FltFileInfo* info) {
    const int32_t result = describeFile(module, name, info);
    if (result == ResultOpenError) std::abort();  // the file is in memory: it always opens
    return result;
}

namespace {

// Borrowed from the caller, which must keep the string alive until another pointer or null is set.
std::string* outcomeLine = nullptr;

}  // namespace

void collectOutcomesInto(std::string* line) { outcomeLine = line; }

void noteOutcome(const char* format, ...) {
    if (outcomeLine == nullptr) return;
    char text[512];
    va_list args;
    va_start(args, format);
    // A longer note is cut to 511 characters and still terminated.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (!outcomeLine->empty()) *outcomeLine += ' ';
    *outcomeLine += text;
}

void noteDescription(const char* what, int32_t result, const FltFileInfo& info) {
    if (outcomeLine == nullptr) return;
    if (result != ResultSuccess) {
        noteOutcome("%s=%d", what, int(result));
        return;
    }
    // The compression text as one word, and never beyond its field.
    std::string compression(info.compression, strnlen(info.compression, sizeof info.compression));
    // Notes are separated by spaces, so a space or unprintable byte inside the text would break
    // the line into false fields.
    for (char& c : compression) {
        if (c == ' ' || uint8_t(c) < 0x21 || uint8_t(c) > 0x7E) c = '_';
    }
    noteOutcome("%s=%d format=%d size=%dx%dx%d bytes=%u compression=%s", what, int(result), int(info.format),
                int(info.width), int(info.height), int(info.bitsPerPixel), unsigned(info.imageSize),
                compression.empty() ? "-" : compression.c_str());
}

void noteBitmap(const FltBitmap& bitmap) {
    if (outcomeLine == nullptr) return;
    int32_t entries = 0;
    // The checksum covers the entries the kernel holds, four bytes each, while the count noted
    // below is the bitmap's own field; the two may differ.
    const uint8_t* palette = bitmap.palette != 0 ? KernelPaletteEntries(bitmap.palette, &entries) : nullptr;
    const uint32_t paletteSum = palette != nullptr ? byteChecksum(palette, size_t(entries) * 4) : 0;
    noteOutcome("bitmap=%dx%d palette=%d/%08x order=%d mode=%d", int(bitmap.width), int(bitmap.height),
                int(bitmap.paletteCount), unsigned(paletteSum), int(bitmap.rowOrder), int(bitmap.mode));
}

uint32_t byteChecksum(const uint8_t* bytes, size_t count) {
    // FNV-1a: the same on every target and word size.
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * 16777619u;
    return hash;
}

FltFileInfo identifyInput(const FilterModule& module) {
    FltFileInfo info = {};
    noteDescription("info", identifyWith(module, kFuzzInputName, &info), info);
    return info;
}

KeptRows rowsLookedAt(const FltFileInfo& info) {
    KeptRows rows;
    rows.keepBytes = false;
    // Rounds up to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2. The 64-bit product keeps
    // a huge width from overflowing.
    rows.bytesPerRow = (int64_t(info.width) * info.bitsPerPixel + 7) / 8;
    return rows;
}

void noteAndReleaseLoad(int32_t result, const KeptRows& rows, FltBitmap* bitmap) {
    noteOutcome("load=%d rows=%lld sum=%08x", int(result), static_cast<long long>(rows.rowsSeen),
                unsigned(rows.checksum));
    // The bitmap has to be noted before the releases, because its palette entries are read for the
    // checksum.
    noteBitmap(*bitmap);
    KernelFreeBitmap(bitmap);
    KernelDestroyPalette(bitmap->palette);
}

FltBitmap fuzzedBitmap(const FltFileInfo& identified, uint8_t options) {
    FltBitmap bitmap = {};
    // Above 1,048,576 pixels the loader is told that storage is ready whatever the options say, so
    // a tiny input claiming 2048 x 1024 does not make it set up storage of that size.
    const bool small = int64_t(identified.width) * identified.height <= (1 << 20);
    bitmap.flags = (options & 1) || !small ? kBitmapStorageReady : 0;
    bitmap.mode = options >> 4;
    return bitmap;
}

void finishStoppableLoad(int32_t result, const FltFileInfo& identified, int32_t stopAtRow, const KeptRows& rows,
                         FltBitmap* bitmap) {
    if (rows.callsOfSeveralRows != 0) std::abort();
    // Success contradicts a stop only if the stopping row exists: stopping at row 200 of a 10-row
    // image is never reached, and the load may succeed.
    if (result == ResultSuccess && identified.height > 0 && stopAtRow >= 0 && stopAtRow < identified.height) {
        std::abort();  // the callback's stop was not passed on
    }
    noteAndReleaseLoad(result, rows, bitmap);
}
