// What a successful save writes: the bytes of whole files, how rows become lines, the bounding box.
#include <gtest/gtest.h>

#include <thread>

#include "epswrite/hex_digits.h"
#include "tests/support/eps_files.h"
#include "tests/support/kernel_checks.h"
#include "tests/support/module_library.h"
#include "tests/support/save_host.h"
#include "tests/support/test_files.h"

namespace {

using Lines = std::vector<std::string>;

// Keeps the order of the parts and any duplicates. The result is a new list, so a caller may pass
// the variable it assigns to, as the loops below do to append.
Lines joined(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The file of the 2 × 2 example, rows 00 FF and 7F 80, exactly.
const char kTwoByTwoFile[] =
    "%!PS-Adobe-3.0 EPSF-3.0\r\n%%TemplateBox:0 0 2 2\r\n%%BoundingBox: 0 0 2 2\r\n%%PageOrigin:0 0\r\n"
    "/width 2 def\r\n/height 2 def\r\n/pixwidth 2 def\r\n/pixheight 2 def\r\n/picstr width string def\r\n"
    "/dopic {\r\ngsave\r\nwidth height 8\r\n[width 0 0 height neg 0 height]\r\n"
    "{currentfile picstr readhexstring pop}\r\nimage\r\ngrestore\r\n} def\r\npixwidth pixheight scale\r\n"
    "dopic\r\n00FF\r\n7F80\r\n%%Trailer\r\nshowpage\r\n";

void makeTwoByTwo(SaveHost& host) { host.storedRows = {{0x00, 0xFF}, {0x7F, 0x80}}; }

// The open hook that was installed before the test's own. recordingOpen forwards to it, so it has
// to be set before the first open that goes through the recorder.
KernelOpenHook kernelOpen = nullptr;
int32_t seenOpenFlags = 0;
int32_t seenPermission = 0;

// Notes the flags and permission of the latest open, then lets the real hook do the work, so the
// save still gets a usable handle.
int32_t FLT_CALL recordingOpen(const char* name, int32_t openFlags, int32_t permission) {
    seenOpenFlags = openFlags;
    seenPermission = permission;
    return kernelOpen(name, openFlags, permission);
}

TEST(EpsFile, TwoByTwoExampleReplacesAnOlderFile) {
    TempFile file;
    // The old content is longer than the 376 bytes of the new file, so a save that failed to cut
    // the file would leave a tail of x and fail the comparison of whole files.
    writeFileBytes(file.path(), std::string(1000, 'x'));
    SaveHost host(2, 2, file.path());
    makeTwoByTwo(host);
    const KernelSnapshot before;
    void* openSlot = reinterpret_cast<void*>(&recordingOpen);
    // The swap works both ways through openSlot: it takes the recorder in and hands the previous
    // hook back.
    KernelSwapIoHooks(&openSlot, nullptr, nullptr, nullptr, nullptr);
    kernelOpen = reinterpret_cast<KernelOpenHook>(openSlot);

    EXPECT_EQ(runSave(host), 1);

    // openSlot still holds the previous hook, so the same call puts it back. This comes before the
    // checks and the file read below, which then run with the usual hook.
    KernelSwapIoHooks(&openSlot, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(seenOpenFlags, 0x8302);
    EXPECT_EQ(seenPermission, 0x80);
    EXPECT_EQ(readFileBytes(file.path()), std::string(kTwoByTwoFile));
    // The array's size includes the terminating zero, which the file does not have.
    EXPECT_EQ(sizeof kTwoByTwoFile - 1, 376u);
    EXPECT_EQ(host.calls, (Lines{"prepare", "fetch 0", "fetch 1", "release"}));
    EXPECT_EQ(host.argumentFaults, Lines{});
    EXPECT_EQ(host.request.flags, kHostFlags | kSaveFlagConverting);
    EXPECT_EQ(host.blocksAtRelease, 0) << "the line buffer is freed before the release";
    EXPECT_EQ(host.handlesAtRelease, 0) << "the file is closed before the release";
    expectNothingHeld(before);
}

// At 1.25 points a pixel, 100 gives 125 and 50 gives 62.5, cut to 62. The odd half shows that the
// size is truncated and not rounded up.
TEST(EpsFile, HundredByFiftyHasTheScaledBoundingBox) {
    TempFile file;
    SaveHost host(100, 50, file.path());
    EXPECT_EQ(runSave(host), 1);

    Lines rows;
    for (const auto& row : host.storedRows) rows = joined({rows, rowLines(row)});
    const Lines lines = splitLines(readFileBytes(file.path()));
    EXPECT_EQ(lines, joined({headerLines("100", "50", "125", "62"), rows, trailerLines()}));
    ASSERT_GT(lines.size(), 8u);
    EXPECT_EQ(lines[2], "%%BoundingBox: 0 0 125 62");
    EXPECT_EQ(lines[6], "/pixwidth 125 def");
    EXPECT_EQ(lines[7], "/pixheight 62 def");
    EXPECT_EQ(host.argumentFaults, Lines{});
}

// Each case: the image, the fetches the module must make, and the digit count of every data line.
struct RowLayoutCase {
    const char* name;
    int32_t width;
    int32_t height;
    int32_t rowOrder;
    int32_t prepareResult;
    // Row indexes in the order they are asked for. An empty list means no row is fetched, and the
    // save is then expected to return prepareResult instead of 1.
    std::vector<int32_t> fetchOrder;
    // Two digits a byte, at most 120 a line: 130 bytes are 260 digits, so 120, 120 and 20. A row
    // that exactly fills its last line is followed by an empty one.
    std::vector<size_t> lineLengths;
};

const RowLayoutCase kRowLayoutCases[] = {
    {"3 bytes", 3, 1, 0, 1, {0}, {6}},
    {"60 bytes end with an empty line", 60, 1, 0, 1, {0}, {120, 0}},
    {"61 bytes", 61, 1, 0, 1, {0}, {120, 2}},
    {"130 bytes", 130, 1, 0, 1, {0}, {120, 120, 20}},
    {"every row starts a new line", 61, 2, 0, 1, {0, 1}, {120, 2, 120, 2}},
    {"width 0 gives an empty line per row", 0, 2, 0, 1, {0, 1}, {0, 0}},
    {"bottom-up bitmap is fetched from its last row", 3, 3, 2, 1, {2, 1, 0}, {6, 6, 6}},
    {"row order 1 is fetched top down", 3, 3, 1, 1, {0, 1, 2}, {6, 6, 6}},
    {"no rows: no fetch, and the prepare result stands", 5, 0, 0, 2, {}, {}},
    {"negative height gives no rows", 5, -3, 0, 1, {}, {}},
};

TEST(EpsFile, RowsBecomeLinesOfAtMost120Digits) {
    for (const RowLayoutCase& c : kRowLayoutCases) {
        SCOPED_TRACE(c.name);
        TempFile file;
        SaveHost host(c.width, c.height, file.path());
        host.source.rowOrder = c.rowOrder;
        host.prepareResult = c.prepareResult;

        EXPECT_EQ(runSave(host), c.fetchOrder.empty() ? c.prepareResult : 1);

        Lines expectedCalls{"prepare"};
        Lines expectedData;
        for (int32_t index : c.fetchOrder) {
            expectedCalls.push_back("fetch " + std::to_string(index));
            // The expected data follows the fetch order, not the storage order, so a bottom-up
            // bitmap must come out with its last stored row first.
            expectedData = joined({expectedData, rowLines(host.storedRows[size_t(index)])});
        }
        expectedCalls.push_back("release");
        EXPECT_EQ(host.calls, expectedCalls);

        const Lines lines = splitLines(readFileBytes(file.path()));
        // 19 header lines come before the data and 2 trailer lines after it. The check is fatal
        // because the iterators below would leave the list if it were shorter.
        ASSERT_EQ(lines.size(), 19 + c.lineLengths.size() + 2);
        const Lines data(lines.begin() + 19, lines.end() - 2);
        EXPECT_EQ(data, expectedData);
        for (size_t i = 0; i < data.size(); ++i) EXPECT_EQ(data[i].size(), c.lineLengths[i]) << "data line " << i;
        EXPECT_EQ(Lines(lines.end() - 2, lines.end()), trailerLines());
        EXPECT_EQ(host.argumentFaults, Lines{});
    }
}

// The bounding box and the pixel size follow the source bitmap at 1.25 points a pixel, truncated,
// also where width × 1250 leaves 32 bits (beyond ±1,717,986).
struct ScaleCase {
    int32_t width;
    int32_t height;
    const char* boundingBox;
    const char* pixwidth;
    const char* pixheight;
};

// The second and third groups sit on both sides of the 32-bit limit: 1717986 × 1250 is 2147482500
// and still fits, 1717987 × 1250 is 2147483750 and does not. Negative sizes are cut towards zero:
// -1717986 gives -2147482, which as an unsigned 32-bit number is 4292819814.
const ScaleCase kScaleCases[] = {
    {1, 3, "0 0 1 3", "1", "3"},
    {4, 50, "0 0 5 62", "5", "62"},
    {1717986, 1717987, "0 0 2147482 2147483", "2147482", "2147483"},
    {2147483647, 2000000000, "0 0 2684354558 2500000000", "2684354558", "2500000000"},
    // Negative sizes keep the unsigned form in the definitions wherever the value fits 32 bits.
    {-1717986, -1717987, "0 0 -2147482 -2147483", "4292819814", "4292819813"},
    {-2147483647 - 1, -8, "0 0 -2684354560 -10", "-2684354560", "4294967286"},
};

TEST(EpsFile, BoundingBoxIsTheScaledSourceSize) {
    for (const ScaleCase& c : kScaleCases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        TempFile file;
        SaveHost host(3, 2, file.path());
        // Only the source bitmap gets the extreme size. The host was built as 3 × 2, so no huge
        // rows are needed and the two sizes can be told apart in the header.
        host.source.width = c.width;
        host.source.height = c.height;
        host.fetchFailsAt = 0;  // the header is all that matters here

        // The result is not checked, since the first fetch is made to fail; the header lines
        // written before it are still in the file.
        runSave(host);

        const Lines lines = splitLines(readFileBytes(file.path()));
        ASSERT_GE(lines.size(), 19u);
        EXPECT_EQ(lines[1], "%%TemplateBox:0 0 3 2") << "the declared size is the 8-bit view's";
        EXPECT_EQ(lines[2], std::string("%%BoundingBox: ") + c.boundingBox);
        EXPECT_EQ(lines[6], std::string("/pixwidth ") + c.pixwidth + " def");
        EXPECT_EQ(lines[7], std::string("/pixheight ") + c.pixheight + " def");
    }
}

TEST(HexDigits, EveryByteValueAtEveryOffset) {
    uint8_t bytes[256 + 7];
    // 157 is odd, so any 256 neighbouring bytes hold every value once. The 7 extra bytes leave
    // room for a full run of 256 from the last start offset.
    for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = uint8_t(i * 157 + 11);
    std::string expected;
    // A row of one byte gives one line of two digits, so byte i has its digits at 2 × i in
    // expected.
    for (uint8_t byte : bytes) expected += rowLines({byte})[0];
    // Starting offsets and lengths that a wider encoder would handle in separate pieces.
    for (size_t start : {0, 1, 3, 7}) {
        for (size_t count : {size_t(0), size_t(1), size_t(15), size_t(16), size_t(17), size_t(256)}) {
            char out[2 * sizeof bytes + 1];
            // The filler is no hex digit, so a write beyond the last digit shows.
            std::fill(std::begin(out), std::end(out), '#');
            const char* end = appendHexDigits(bytes + start, uint32_t(count), out);
            ASSERT_EQ(end - out, std::ptrdiff_t(2 * count));
            EXPECT_EQ(std::string(out, 2 * count), expected.substr(2 * start, 2 * count))
                << "start " << start << " count " << count;
            EXPECT_EQ(out[2 * count], '#') << "nothing written past the digits";
        }
    }
    char out[6];
    const uint8_t example[] = {0x00, 0x7F, 0xFF};
    appendHexDigits(example, 3, out);
    EXPECT_EQ(std::string(out, 6), "007FFF");
}

TEST(EpsFile, SavesOnSeveralThreadsStayApart) {
    constexpr int kThreads = 4;
    std::string written[kThreads];
    std::string alone[kThreads];
    // Leaves the string empty when the save fails. Each call has its own file, host and output
    // string, so the threads share nothing here and need no lock.
    const auto save = [](int n, std::string* bytes) {
        TempFile file;
        // Sizes run from 7 × 5 to 37 × 8 and the row order alternates, so rows mixed up between
        // threads would change the bytes.
        SaveHost host(7 + 10 * n, 5 + n, file.path());
        host.source.rowOrder = n % 2 == 0 ? 0 : kRowOrderBottomUp;
        if (runSave(host) == 1) *bytes = readFileBytes(file.path());
    };
    // The files saved one after another are the reference for the threaded ones.
    for (int n = 0; n < kThreads; ++n) save(n, &alone[n]);
    std::vector<std::thread> threads;
    for (int n = 0; n < kThreads; ++n) threads.emplace_back(save, n, &written[n]);
    for (std::thread& thread : threads) thread.join();
    for (int n = 0; n < kThreads; ++n) {
        // Without this check, two failed saves would compare as equal empty strings.
        EXPECT_FALSE(alone[n].empty());
        EXPECT_EQ(written[n], alone[n]) << "thread " << n;
    }
}

TEST(EpsFile, ExportedEntryPointWritesTheSameFile) {
    ModuleLibrary library;
    ASSERT_TRUE(loadModuleLibrary(programFolder() + "/ZPEPS80N.DLL", &library));
    TempFile file;
    SaveHost host(2, 2, file.path());
    makeTwoByTwo(host);
    // The same save as in the first test, but called through the loaded library's entry point. The
    // library stays loaded until the last use of that pointer.
    EXPECT_EQ(runSave(host, library.save), 1);
    EXPECT_EQ(readFileBytes(file.path()), std::string(kTwoByTwoFile));
    EXPECT_EQ(host.calls, (Lines{"prepare", "fetch 0", "fetch 1", "release"}));
    EXPECT_EQ(host.argumentFaults, Lines{});
    unloadModuleLibrary(&library);
}

}  // namespace
