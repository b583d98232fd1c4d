// Loading hexadecimal images: rows, row flags, palettes, bitmap fields, results, early ends, refusals,
// and release on every path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "filter/entry_points.h"
#include "filter/result_codes.h"
#include "psread/hex_raster_loader.h"
#include "tests/psread/load_run.h"
#include "tests/support/eps_files.h"
#include "tests/support/kernel_checks.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"

namespace {

// Runs the loader on small generated files and compares what reached the host with the values
// expected. Most tests fill a LoadSetup, pass it to loadBytes or hostLoad, and check the LoadRun
// that comes back: result, rows, row flags, bitmap fields and palette. A KernelSnapshot taken
// before a load and handed to expectNothingHeld after it checks that the load released what it
// took, so the snapshot has to come first. The read-order test also swaps the kernel's read hook,
// which reports through the shared activeJournal, and the last test enters through fltLoad
// instead.
std::vector<int32_t> expectedFlags(size_t rows) {
    // Each row carries 3, the first adds 4 and the last adds 8. Three rows give 7, 3, 11; a single
    // row is both first and last and gives 15. The size checks are needed because front and back
    // are undefined on an empty vector.
    std::vector<int32_t> flags(rows, 3);
    if (rows > 0) flags.front() |= 4;
    if (rows > 0) flags.back() |= 8;
    return flags;
}

std::vector<uint8_t> greyPalette(int32_t count, int32_t step) {
    std::vector<uint8_t> entries;
    for (int32_t i = 0; i < count; ++i) {
        // The step sets how far the ramp reaches: 16 entries with step 16 end at 15 * 16 = 240,
        // not at 255, while 2 entries with step 255 give exactly 0 and 255.
        const uint8_t grey = uint8_t(i * step);
        entries.insert(entries.end(), {grey, grey, grey, 0});
    }
    return entries;
}

// The rows serve twice, as the expected samples and as the source of the row length, so each case
// needs at least one row. Direct-colour cases expect a palette count of 0 and no entries.
struct LayoutCase {
    const char* name;
    std::string file;
    ByteRows rows;
    int32_t paletteCount;
    std::vector<uint8_t> palette;
};

TEST(HexRasterLoader, DecodesEachLayout) {
    // Rows fill whole bytes: 9 pixels of 1 bit take 2 bytes, 3 pixels of 4 bits are 12 bits and
    // take 2 as well, and 2 pixels of three 8-bit components take 6. The first case needs three
    // digit pairs, so the digits and the word after FF must not show up as samples.
    const LayoutCase cases[] = {
        {"8-bit, nothing after the last digit decoded",
         imageCallEps(3, 1, 8, "00 7F\r\nFF 12 34\r\nshowpage\r\n"),
         {{0x00, 0x7F, 0xFF}},
         256,
         greyPalette(256, 1)},
        {"1-bit of width 9",
         imageCallEps(9, 2, 1, "FF80\r\n0100\r\n"),
         {{0xFF, 0x80}, {0x01, 0x00}},
         2,
         greyPalette(2, 255)},
        {"4-bit of width 3",
         imageCallEps(3, 3, 4, "0F1E\r\n2D3C\r\n4B5A\r\n"),
         {{0x0F, 0x1E}, {0x2D, 0x3C}, {0x4B, 0x5A}},
         16,
         greyPalette(16, 16)},
        {"24-bit keeps the file's component order",
         imageCallEps(2, 1, 8, "010203040506\r\n", "false 3 colorimage"),
         {{1, 2, 3, 4, 5, 6}},
         0,
         {}},
        {"32-bit",
         imageCallEps(1, 2, 8, "01020304\r\n05060708\r\n", "false 4 colorimage"),
         {{1, 2, 3, 4}, {5, 6, 7, 8}},
         0,
         {}},
        {"lower-case digits", imageCallEps(2, 1, 8, "abcd\r\n"), {{0xAB, 0xCD}}, 256, greyPalette(256, 1)},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const KernelSnapshot before;
        LoadSetup setup;
        // The recording callback copies this many bytes from each row pointer, as it does not work
        // out the length from the bitmap.
        setup.bytesPerRow = c.rows[0].size();
        setup.bitmap.rowOrder = kRowOrderBottomUp;
        const LoadRun run = loadBytes(c.file, setup);
        EXPECT_EQ(run.result, ResultSuccess);
        EXPECT_EQ(run.log.rows, c.rows);
        EXPECT_EQ(run.log.flags, expectedFlags(c.rows.size()));
        EXPECT_TRUE(run.log.argumentsRight);
        EXPECT_TRUE(run.bitmapSetUp);
        EXPECT_EQ(run.bitmap.paletteCount, c.paletteCount);
        EXPECT_EQ(run.palette, c.palette);
        // The host's value was kRowOrderBottomUp, so this 0 shows that the loader sets the field
        // itself and does not keep what it was given.
        EXPECT_EQ(run.bitmap.rowOrder, 0);
        expectNothingHeld(before, c.name);
    }
}

TEST(HexRasterLoader, RefusesOtherBitsPerPixelBeforeTouchingTheBitmap) {
    for (const int32_t bits : {2, 12, 16}) {
        const KernelSnapshot before;
        LoadSetup setup;
        // These three values are only there to be kept: if the loader reset or filled in any field
        // before refusing the depth, the byte comparison below would show it.
        setup.bitmap.paletteCount = 3;
        setup.bitmap.rowOrder = 2;
        setup.bitmap.mode = 7;
        const LoadRun run = loadBytes(imageCallEps(4, 2, bits, "0011223344556677\r\n"), setup);
        EXPECT_EQ(run.result, ResultBadFormat) << bits;
        // The comparison runs on the bitmap as hostLoad returns it, after its call to
        // KernelFreeBitmap, so it also relies on that call leaving a bitmap without storage
        // unchanged.
        EXPECT_EQ(std::memcmp(&run.bitmap, &setup.bitmap, sizeof run.bitmap), 0) << bits;
        EXPECT_TRUE(run.log.rows.empty()) << bits;
        expectNothingHeld(before, "bad bits per pixel");
    }
}

TEST(HexRasterLoader, SetsTheBitmapFieldsAsTheHostAsks) {
    // Mode 1 is kept and mode 5 becomes 0, with or without kBitmapStorageReady. That flag only
    // decides whether the load creates storage: with it set, the storage pointer stays null, yet
    // the row order, palette count and palette are still filled in.
    const struct {
        uint32_t flags;
        int32_t modeIn;
        int32_t modeOut;
        bool setUp;
    } cases[] = {{0, 0, 0, true},
                 {0, 1, 1, true},
                 {0, 5, 0, true},
                 {kBitmapStorageReady, 5, 0, false},
                 {kBitmapStorageReady, 1, 1, false}};
    for (const auto& c : cases) {
        LoadSetup setup;
        setup.bytesPerRow = 2;
        setup.bitmap.flags = c.flags;
        setup.bitmap.mode = c.modeIn;
        setup.bitmap.rowOrder = kRowOrderBottomUp;
        const LoadRun run = loadBytes(imageCallEps(2, 1, 4, "12\r\n"), setup);
        const std::string where = "flags " + std::to_string(c.flags) + " mode " + std::to_string(c.modeIn);
        EXPECT_EQ(run.result, ResultSuccess) << where;
        EXPECT_EQ(run.bitmapSetUp, c.setUp) << where;
        EXPECT_EQ(run.bitmap.mode, c.modeOut) << where;
        EXPECT_EQ(run.bitmap.rowOrder, 0) << where;
        EXPECT_EQ(run.bitmap.paletteCount, 16) << where;
        EXPECT_EQ(run.palette, greyPalette(16, 16)) << where;
    }
}

// A direct-colour bitmap that arrives with a palette count gets black entries, at most 256 of them.
TEST(HexRasterLoader, GivesAPresetPaletteCountAtMost256Entries) {
    for (const int32_t preset : {5, 256, 300}) {
        LoadSetup setup;
        setup.bytesPerRow = 3;
        setup.bitmap.paletteCount = preset;
        const LoadRun run = loadBytes(imageCallEps(1, 1, 8, "0A0B0C\r\n", "false 3 colorimage"), setup);
        EXPECT_EQ(run.result, ResultSuccess) << preset;
        EXPECT_EQ(run.bitmap.paletteCount, preset) << preset;
        // The count field and the palette size can differ. A preset of 300 stays 300 in the
        // bitmap, but the palette has 256 entries, 1024 zero bytes; a preset of 5 gives 20 bytes.
        EXPECT_EQ(run.palette, std::vector<uint8_t>(size_t(std::min(preset, 256)) * 4, 0)) << preset;
    }
}

TEST(HexRasterLoader, StopsAtOnceWhenTheHostRefusesARow) {
    const KernelSnapshot before;
    LoadSetup setup;
    setup.bytesPerRow = 2;
    setup.stopAtRow = 2;
    // The load hands back the callback's own answer, so the result expected below is this 0 and
    // not one of the loader's error codes.
    setup.stopResult = 0;
    const LoadRun run = loadBytes(writerLayoutEps(2, 5, randomRows(2, 5, 4)), setup);
    EXPECT_EQ(run.result, 0);
    // The callback records a row before it answers, so the refused row 2 counts: rows 0, 1 and 2
    // are logged, and rows 3 and 4 are never offered.
    EXPECT_EQ(run.log.rows.size(), 3u);
    expectNothingHeld(before);
}

// Digit pairs split by line ends and by the end of the read buffer decode as if they stood together.
TEST(HexRasterLoader, DecodesTheSameRowsForEveryReadBufferSize) {
    const ByteRows rows = randomRows(61, 7, 5);
    const std::string files[] = {
        writerLayoutEps(61, 7, rows),
        imageCallEps(3, 2, 8, "A\r\nB C\nD E\r\nF 0\r\n1 2 3\r\n4 5\r\n"),
    };
    // Only the order of the digits matters. In the second file A and B stand on different lines
    // and still make AB, and the 0 that ends one line pairs with the 1 that starts the next,
    // giving 01 as the first byte of row 1.
    const ByteRows expected[] = {rows, {{0xAB, 0xCD, 0xEF}, {0x01, 0x23, 0x45}}};
    for (size_t f = 0; f < 2; ++f) {
        // A buffer of one byte splits every digit pair between two reads, 2, 3 and 7 move the
        // split about, and 4096 holds all 854 sample digits of the larger file at once.
        for (const uint32_t size : {1u, 2u, 3u, 7u, 4096u}) {
            LoadSetup setup;
            setup.readBufferSize = size;
            setup.bytesPerRow = expected[f][0].size();
            const LoadRun run = loadBytes(files[f], setup);
            EXPECT_EQ(run.result, ResultSuccess) << "file " << f << " buffer " << size;
            EXPECT_EQ(run.log.rows, expected[f]) << "file " << f << " buffer " << size;
        }
    }
}

// Every read on the calling thread, with the buffer it filled, journalled beside the rows.
struct ReadJournal {
    // The read function that was in place before the swap; journalledRead passes each call on to
    // it, so it must be set before the first read.
    KernelReadHook kernelRead = nullptr;
    std::string events;  // "r" for a read, the row's index for a row
    // Holds one entry for each 'r' in events, in the same order. readsAndRows depends on that
    // match when it walks both from the end.
    std::vector<const void*> readBuffers;
};
// The hook's signature has no room for a context pointer, so the journal is reached through this
// global. It must point to a live journal for as long as journalledRead is installed.
ReadJournal* activeJournal = nullptr;

int32_t FLT_CALL journalledRead(int32_t handle, void* buffer, uint32_t count) {
    // The entry is made before the read is passed on, so a read that brings no bytes is journalled
    // too. The end-of-file cases count on seeing those.
    activeJournal->events += 'r';
    activeJournal->readBuffers.push_back(buffer);
    return activeJournal->kernelRead(handle, buffer, count);
}

// The reads of the samples (those into the buffer of the load's last read) and the rows, in order; the
// identification's reads before them go into buffers of its own.
std::string readsAndRows(const ReadJournal& journal) {
    // The buffer of the last read stands for the loader's, since identification comes before the
    // samples. With no reads at all it is null and is never compared.
    const void* loaderBuffer = journal.readBuffers.empty() ? nullptr : journal.readBuffers.back();
    size_t first = journal.events.size();
    // Walks back through the events, with read counting the buffers not yet matched. Take events
    // "rrr0r1" and buffers A, B, B, B: the walk passes 1, r, 0, r, r, all rows or reads into B,
    // then meets A at index 0 and stops, leaving first at 1 and the result "rr0r1".
    for (size_t i = journal.events.size(), read = journal.readBuffers.size(); i-- > 0;) {
        // The order of the two tests matters: read is only decremented when the event is an 'r',
        // so row digits do not use up a buffer entry.
        if (journal.events[i] == 'r' && journal.readBuffers[--read] != loaderBuffer) break;
        first = i;
    }
    return journal.events.substr(first);
}

// The read after the buffer's last byte follows at once, before the row it completes goes to the host,
// and after the image's last digit too; a read that brings nothing is no error until a digit is needed.
TEST(HexRasterLoader, ReadsAndHandsOverRowsInTheOrderOfTheByteRules) {
    const std::string call = "2 2 8 [2 0 0 -2 0 2] {x} image";
    // The sample data is 12 bytes. With four-byte reads the first brings 0011 and is used up, so
    // "\r\n22" is fetched before row 0 goes out; the third read brings 33 and completes row 1,
    // hence "rr0r1". With ten bytes row 0 ends inside the buffer and goes out first, hence "r0r1".
    const std::string whole = epsWithLines({call}) + "0011\r\n2233\r\n";
    const std::string endsAtLastDigit = epsWithLines({call}) + "0011\r\n2233";
    // Only 8 data bytes. With one or four bytes a read, the last 2 uses up the buffer, so one read
    // that brings nothing follows at once and a second one when row 1 needs its next digit. In the
    // ten-byte case the 8 bytes do not fill the buffer, and a single further read is expected
    // after row 0.
    const std::string endsEarly = epsWithLines({call}) + "0011\r\n22";
    const struct {
        const char* name;
        const std::string& file;
        uint32_t readBufferSize;
        // Row indexes start at 0, so -1 matches no row and the host never stops the load.
        int32_t stopAtRow;
        std::string events;
        int32_t result;
    } cases[] = {
        {"one byte a read", whole, 1, -1, "rrrrr0rrrrrr1", ResultSuccess},
        {"four bytes a read", whole, 4, -1, "rr0r1", ResultSuccess},
        {"ten bytes a read", whole, 10, -1, "r0r1", ResultSuccess},
        {"four bytes, host stops on row 0", whole, 4, 0, "rr0", 0},
        {"one byte, ends at the last digit", endsAtLastDigit, 1, -1, "rrrrr0rrrrrr1", ResultSuccess},
        {"four bytes, ends at the last digit", endsAtLastDigit, 4, -1, "rr0r1", ResultSuccess},
        {"ten bytes, ends at the last digit", endsAtLastDigit, 10, -1, "r0r1", ResultSuccess},
        {"one byte, ends inside row 1", endsEarly, 1, -1, "rrrrr0rrrrr", ResultReadError},
        {"four bytes, ends inside row 1", endsEarly, 4, -1, "rr0rr", ResultReadError},
        {"ten bytes, ends inside row 1", endsEarly, 10, -1, "r0r", ResultReadError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const KernelSnapshot before;
        ReadJournal journal;
        activeJournal = &journal;
        void* read = reinterpret_cast<void*>(&journalledRead);
        // The swap works in both directions: journalledRead goes in, and read comes back holding
        // the former hook. That is stored in the journal before the load starts, since
        // journalledRead calls through it.
        KernelSwapIoHooks(nullptr, &read, nullptr, nullptr, nullptr);
        journal.kernelRead = reinterpret_cast<KernelReadHook>(read);
        LoadSetup setup;
        setup.readBufferSize = c.readBufferSize;
        setup.bytesPerRow = 2;
        setup.stopAtRow = c.stopAtRow;
        setup.journal = &journal.events;
        const LoadRun run = loadBytes(c.file, setup);
        // Here read still holds the former hook, so the same call puts it back. This has to happen
        // before activeJournal is cleared, or a later read would go through a null journal.
        KernelSwapIoHooks(nullptr, &read, nullptr, nullptr, nullptr);
        activeJournal = nullptr;

        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(readsAndRows(journal), c.events);
        const ByteRows rows = {{0x00, 0x11}, {0x22, 0x33}};
        // The rows delivered are those the journal shows, each whole.
        const std::ptrdiff_t delivered = std::count_if(c.events.begin(), c.events.end(), ::isdigit);
        // Each digit in the expected events stands for one delivered row, so "rr0rr" asks for just
        // the first row, {0x00, 0x11}, with no trace of the half-read second one.
        EXPECT_EQ(run.log.rows, ByteRows(rows.begin(), rows.begin() + delivered));
        expectNothingHeld(before, c.name);
    }
}

// A file that ends before the last row's digits: the complete rows, then a read error.
TEST(HexRasterLoader, ReportsAReadErrorWhenTheDigitsRunOut) {
    const struct {
        const char* name;
        std::string data;
        size_t rowsDelivered;
    } cases[] = {
        {"ends inside the third row", "0102\r\n0304\r\n05", 2},
        {"only blanks after the first row", "0102\r\n     \r\n   ", 1},
        {"no data at all", "", 0},
    };
    for (const auto& c : cases) {
        for (const uint32_t size : {1u, 3u, 4096u}) {
            const KernelSnapshot before;
            LoadSetup setup;
            setup.readBufferSize = size;
            setup.bytesPerRow = 2;
            const LoadRun run = loadBytes(imageCallEps(2, 3, 8, c.data), setup);
            EXPECT_EQ(run.result, ResultReadError) << c.name << ", buffer " << size;
            EXPECT_EQ(run.log.rows.size(), c.rowsDelivered) << c.name << ", buffer " << size;
            expectNothingHeld(before, c.name);
        }
    }
}

TEST(HexRasterLoader, RefusesFilesAndRequestsItCannotServe) {
    // No file exists at this path until a case writes one, so the case without a file has to stay
    // first in the table; the later ones overwrite the same path.
    TempFile missing;
    // The length 4 is given explicitly, and the zeros bring the file to 64 bytes, as long as the
    // "not PostScript" case below.
    const std::string magic = std::string("\xC5\xD0\xD3\xC6", 4) + std::string(60, '\0');
    const struct {
        const char* name;
        std::string file;  // empty: no file at all
        uint32_t readBufferSize;
        int32_t result;
        bool identifies;  // whether fltInfo runs (and allocates)
    } cases[] = {
        {"no such file", "", kDefaultReadSize, ResultOpenError, false},
        {"read buffer of no bytes", imageCallEps(2, 1, 8, "0102\r\n"), 0, ResultBadFormat, false},
        {"binary header", magic, kDefaultReadSize, ResultBadFormat, false},
        {"no image, the host's record without bits", epsWithLines({"%%Creator: test", "showpage"}), kDefaultReadSize,
         ResultBadFormat, true},
        {"not PostScript, the host's record without bits", std::string(64, 'x'), kDefaultReadSize, ResultBadFormat,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.file.empty()) writeFileBytes(missing.path(), c.file);
        const KernelSnapshot before;
        // The rise in the allocation count is how the test tells whether identification ran: the
        // first three cases must be refused before anything is allocated.
        const int32_t allocationsBefore = KernelTestAllocationCount();
        LoadSetup setup;
        setup.readBufferSize = c.readBufferSize;
        setup.bitmap.mode = 9;
        // The load goes through hostLoad because loadBytes would create a file first, and the case
        // of a file that does not exist could not be tested.
        const LoadRun run = hostLoad(missing.path(), setup);
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(KernelTestAllocationCount() > allocationsBefore, c.identifies);
        // The last two cases fail after identification, but the host's record has 0 bits per
        // pixel, so they too are refused before the loader changes the bitmap, and mode 9
        // survives.
        EXPECT_EQ(std::memcmp(&run.bitmap, &setup.bitmap, sizeof run.bitmap), 0);
        expectNothingHeld(before, c.name);
    }
}

// A file the identification does not recognise is decoded from where it stopped, by the record as it
// left it: the host's values and any width or height it wrote.
TEST(HexRasterLoader, DecodesByTheRecordAFailedIdentificationLeaves) {
    const struct {
        const char* name;
        std::string file;
        int32_t result;
        ByteRows rows;
        int32_t width;  // as the record stands after the load; the host's is 2
    } cases[] = {
        {"not PostScript: from its 31st byte", std::string(30, 'x') + "0102\r\n", ResultSuccess, {{1, 2}}, 2},
        {"shorter than the first read", "0102", ResultReadError, {}, 2},
        {"an operand no entry defines: from behind the call",
         epsWithLines({"w 1 8 [2 0 0 1 0 0] {x} image"}) + "0102\r\n",
         ResultSuccess,
         {{1, 2}},
         2},
        {"bits of zero: with the width written",
         epsWithLines({"3 1 0 [3 0 0 1 0 0] {x} image"}) + "010203\r\n",
         ResultSuccess,
         {{1, 2, 3}},
         3},
        {"no image call: from the end of the file",
         epsWithLines({"%%Creator: test", "showpage"}),
         ResultReadError,
         {},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const KernelSnapshot before;
        LoadSetup setup;
        // This record is what the loader falls back on: one row of 2 pixels at 8 bits, which is 2
        // bytes. Without it the depth would be 0 and these files would be refused.
        setup.hostInfo.width = 2;
        setup.hostInfo.height = 1;
        setup.hostInfo.bitsPerPixel = 8;
        setup.bytesPerRow = size_t(c.width);
        const LoadRun run = loadBytes(c.file, setup);
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(run.log.rows, c.rows);
        EXPECT_EQ(run.info.width, c.width);
        // This holds for the cases that end in a read error as well: the bitmap's storage is set
        // up before the digits are read.
        EXPECT_TRUE(run.bitmapSetUp);
        expectNothingHeld(before, c.name);
    }
}

// A crafted width whose row buffer would wrap in 32 bits is refused, not given a short buffer.
TEST(HexRasterLoader, RefusesARowBufferBeyond32Bits) {
    const KernelSnapshot before;
    LoadSetup setup;
    // With storage marked as ready the load creates none for this huge width, so the refusal comes
    // from the row buffer. At 8 bits the row has 1073741820 * 8 = 8589934560 bits, more than the
    // 4294967295 that 32 bits can count.
    setup.bitmap.flags = kBitmapStorageReady;
    const LoadRun run = loadBytes(imageCallEps(1073741820, 1, 8, "00\r\n"), setup);
    EXPECT_EQ(run.result, ResultNoMemory);
    EXPECT_TRUE(run.log.rows.empty());
    expectNothingHeld(before);
}

TEST(HexRasterLoader, ReleasesEverythingWhenAnAllocationFails) {
    const FailureControlsOff controlsOff;
    TempFile file;
    writeFileBytes(file.path(), writerLayoutEps(7, 5, randomRows(7, 5, 6)));
    LoadSetup setup;
    setup.bytesPerRow = 7;
    // A load that succeeds is measured first, so the loop below covers every allocation of this
    // path, even when the loader later gains more of them.
    const int32_t start = KernelTestAllocationCount();
    ASSERT_EQ(hostLoad(file.path(), setup).result, ResultSuccess);
    const int32_t allocations = KernelTestAllocationCount() - start;
    // Guards against a loop that proves nothing: if the counter did not move, the test would
    // otherwise pass without failing a single allocation.
    ASSERT_GT(allocations, 3);
    for (int32_t n = 1; n <= allocations; ++n) {
        const KernelSnapshot before;
        KernelTestFailAllocation(n);
        const LoadRun run = hostLoad(file.path(), setup);
        // The control is reset before the checks, so that n cannot carry over into the next round.
        KernelTestFailAllocation(0);
        EXPECT_EQ(run.result, ResultNoMemory) << "allocation " << n;
        // No row may arrive whichever allocation fails, which means that the loader makes all its
        // allocations before it hands over row 0. An allocation added after that point would break
        // this check.
        EXPECT_TRUE(run.log.rows.empty()) << "allocation " << n;
        expectNothingHeld(before, "after a failed allocation");
    }
}

// Files in the writer's layout load back with exactly the rows written, for widths that split rows
// over several lines and widths that fill their last line exactly.
TEST(HexRasterLoader, LoadsTheWriterLayoutBack) {
    const struct {
        int32_t width;
        int32_t height;
    } sizes[] = {{100, 50}, {1, 1}, {7, 5}, {60, 2}, {61, 3}, {121, 4}, {250, 1}};
    uint32_t seed = 10;
    for (const auto& size : sizes) {
        const ByteRows rows = randomRows(size.width, size.height, seed++);
        // Both read sizes load the same samples. Seven bytes force refills in the middle of rows
        // and digit pairs.
        for (const uint32_t readSize : {7u, kDefaultReadSize}) {
            const KernelSnapshot before;
            LoadSetup setup;
            setup.readBufferSize = readSize;
            setup.bytesPerRow = size_t(size.width);
            const LoadRun run = loadBytes(writerLayoutEps(size.width, size.height, rows), setup);
            const std::string where = std::to_string(size.width) + " x " + std::to_string(size.height);
            EXPECT_EQ(run.result, ResultSuccess) << where;
            EXPECT_EQ(run.info.width, size.width) << where;
            EXPECT_EQ(run.info.height, size.height) << where;
            EXPECT_EQ(run.info.bitsPerPixel, 8) << where;
            EXPECT_EQ(run.log.rows, rows) << where;
            EXPECT_EQ(run.log.flags, expectedFlags(rows.size())) << where;
            expectNothingHeld(before, where.c_str());
        }
    }
}

// The host's road: fltLoad asks for the file's description and sends format 16 here.
int32_t FLT_CALL describeAsRaster(const char*, FltFileInfo* info) {
    // Only the format is filled in. The 9 and 4 checked in the bitmap afterwards therefore have to
    // come from the file itself.
    info->format = FormatEpsRaster;
    return ResultSuccess;
}

TEST(HexRasterLoader, LoadsThroughTheEntryPoint) {
    const ByteRows rows = randomRows(9, 4, 20);
    TempFile file;
    writeFileBytes(file.path(), writerLayoutEps(9, 4, rows));
    // The request is built by hand here, so the test does what hostLoad otherwise does: it keeps
    // the bitmap and the log alive during the load and releases the results.
    FltBitmap bitmap = {};
    RowLog log;
    log.bytesPerRow = 9;
    log.bitmap = &bitmap;
    FltLoadRequest request = {};
    request.fileName = file.c_str();
    request.bitmap = &bitmap;
    request.rowCallback = &recordRow;
    request.rowCallbackArg = kRowArg;
    request.infoCallback = &describeAsRaster;
    request.readBufferSize = 64;
    request.userData = reinterpret_cast<HostWord>(&log);
    EXPECT_EQ(fltLoad(&request), ResultSuccess);
    EXPECT_EQ(log.rows, rows);
    EXPECT_EQ(bitmap.width, 9);
    EXPECT_EQ(bitmap.height, 4);
    // The palette and the storage are released by separate calls, and the palette goes first,
    // while the bitmap still holds its handle.
    KernelDestroyPalette(bitmap.palette);
    KernelFreeBitmap(&bitmap);
}

}  // namespace
