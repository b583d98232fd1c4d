// Every way a save can fail: its result, what the file holds, the order of the host's callbacks, and
// that the line buffer and the file are released on every path.
#include <gtest/gtest.h>

#include "filter/result_codes.h"
#include "tests/support/kernel_checks.h"
#include "tests/support/save_host.h"
#include "tests/support/test_files.h"

namespace {

using Lines = std::vector<std::string>;

// The image of every case: 61 bytes a row give two lines a row, so lines 20 to 39 are the rows,
// line 40 «%%Trailer» and line 41 «showpage», and every line is one KernelWrite.
constexpr int32_t kWidth = 61;
constexpr int32_t kHeight = 10;
constexpr int kLinesInFile = 41;

enum class FileAfter { Untouched, Prefix };

struct FailureCase {
    const char* name;
    int32_t bitsPerPixel;
    int32_t prepareResult;
    bool folderMissing;
    int32_t failAllocation;  // KernelTestFailAllocation argument, 0 for none
    int32_t shortWrite;      // the KernelWrite call, counted from 1 in the save, that comes up short
    int fetchFailsAt;        // the fetch call, counted from 0, that fails
    int32_t fetchResult;
    // Expected:
    int32_t result;
    int fetches;
    FileAfter file;
    int linesKept;  // whole lines of the complete file kept; a short write adds the next one less a byte
    int32_t writes;
    bool lineBufferLiveAtRelease;
};

const FailureCase kFailureCases[] = {
    {"24 bits per pixel", 24, 1, false, 0, 0, -1, 0, -27, 0, FileAfter::Untouched, 0, 0, false},
    {"1 bit per pixel", 1, 1, false, 0, 0, -1, 0, -27, 0, FileAfter::Untouched, 0, 0, false},
    {"prepare answers 0", 8, 0, false, 0, 0, -1, 0, 0, 0, FileAfter::Untouched, 0, 0, false},
    {"prepare answers -3", 8, -3, false, 0, 0, -1, 0, -3, 0, FileAfter::Untouched, 0, 0, false},
    {"file cannot be created", 8, 1, true, 0, 0, -1, 0, -14, 0, FileAfter::Untouched, 0, 0, false},
    {"no line buffer", 8, 1, false, 1, 0, -1, 0, -1, 0, FileAfter::Prefix, 1, 1, false},
    {"second fetch answers 0", 8, 1, false, 0, 0, 1, 0, 0, 2, FileAfter::Prefix, 21, 21, true},
    {"first fetch answers 2", 8, 1, false, 0, 0, 0, 2, 2, 1, FileAfter::Prefix, 19, 19, true},
    {"last line of row 5 short", 8, 1, false, 0, 29, -1, 0, -5, 5, FileAfter::Prefix, 28, 31, false},
    {"showpage short", 8, 1, false, 0, 41, -1, 0, -5, 10, FileAfter::Prefix, 40, 41, false},
    // A short write among the lines whose counts decide nothing still fails the save; here the
    // kernel keeps the handle in error, so the later lines store nothing.
    {"line 5 short", 8, 1, false, 0, 5, -1, 0, -5, 1, FileAfter::Prefix, 4, 23, false},
    {"full line of row 1 short", 8, 1, false, 0, 20, -1, 0, -5, 1, FileAfter::Prefix, 19, 23, false},
    {"trailer line short", 8, 1, false, 0, 40, -1, 0, -5, 10, FileAfter::Prefix, 39, 41, false},
};

std::string completeFile() {
    TempFile file;
    SaveHost host(kWidth, kHeight, file.path());
    EXPECT_EQ(runSave(host), 1);
    return readFileBytes(file.path());
}

std::string expectedFile(const std::string& complete, const FailureCase& c) {
    const Lines lines = splitLines(complete);
    std::string kept;
    for (int i = 0; i < c.linesKept; ++i) kept += lines[size_t(i)] + "\r\n";
    // The short write stored its line less the final byte, the LF.
    if (c.shortWrite != 0) kept += lines[size_t(c.linesKept)] + "\r";
    return kept;
}

TEST(SaveFailure, ResultFileAndReleaseOrderOfEveryFailure) {
    const std::string complete = completeFile();
    ASSERT_EQ(splitLines(complete).size(), size_t(kLinesInFile));
    const std::string olderContent = "older file, kept when no file is created";
    for (const FailureCase& c : kFailureCases) {
        SCOPED_TRACE(c.name);
        const FailureControlsOff controlsOff;
        TempFile file;
        writeFileBytes(file.path(), olderContent);
        const std::string name = c.folderMissing ? file.path() + ".missing/out.eps" : file.path();
        SaveHost host(kWidth, kHeight, name);
        host.request.bitsPerPixel = c.bitsPerPixel;
        host.prepareResult = c.prepareResult;
        host.fetchFailsAt = c.fetchFailsAt;
        host.fetchFailResult = c.fetchResult;
        const KernelSnapshot before;
        const int32_t writesBefore = KernelTestWriteCount();
        KernelTestFailAllocation(c.failAllocation);
        KernelTestShortWrite(c.shortWrite);

        EXPECT_EQ(runSave(host), c.result);

        KernelTestFailAllocation(0);
        KernelTestShortWrite(0);
        Lines expectedCalls;
        if (c.bitsPerPixel == 8) {
            expectedCalls.push_back("prepare");
            for (int i = 0; i < c.fetches; ++i) expectedCalls.push_back("fetch " + std::to_string(i));
            expectedCalls.push_back("release");
        }
        EXPECT_EQ(host.calls, expectedCalls);
        EXPECT_EQ(host.argumentFaults, Lines{});
        EXPECT_EQ(host.request.flags, c.bitsPerPixel == 8 ? kHostFlags | kSaveFlagConverting : kHostFlags);
        EXPECT_EQ(KernelTestWriteCount() - writesBefore, c.writes);
        if (c.file == FileAfter::Untouched) {
            EXPECT_EQ(readFileBytes(file.path()), olderContent);
        } else {
            EXPECT_EQ(readFileBytes(file.path()), expectedFile(complete, c));
        }
        if (!expectedCalls.empty()) {
            EXPECT_EQ(host.handlesAtRelease, 0) << "the file is closed before the release";
            EXPECT_EQ(host.blocksAtRelease, c.lineBufferLiveAtRelease ? 1 : 0);
        }
        expectNothingHeld(before);
    }
}

// A failure that only the final close reports (the flush of the last buffered lines) fails a save that
// would have succeeded; a failure already reported stands.
struct CloseCase {
    const char* name;
    int32_t height;
    int32_t prepareResult;
    int fetchFailsAt;
    int32_t failAllocation;
    int32_t result;
};

const CloseCase kCloseCases[] = {
    {"every row written", kHeight, 1, -1, 0, -5},
    {"no rows, prepare answered 2", 0, 2, -1, 0, -5},
    {"fetch failed", kHeight, 1, 3, 0, 0},
    {"no line buffer", kHeight, 1, -1, 1, -1},
};

TEST(SaveFailure, FailedCloseFailsAnOtherwiseSuccessfulSave) {
    for (const CloseCase& c : kCloseCases) {
        SCOPED_TRACE(c.name);
        const FailureControlsOff controlsOff;
        TempFile file;
        SaveHost host(kWidth, c.height, file.path());
        host.prepareResult = c.prepareResult;
        host.fetchFailsAt = c.fetchFailsAt;
        const KernelSnapshot before;
        KernelTestFailAllocation(c.failAllocation);
        // The whole file stays in the handle's buffer, so the first system write is the close's flush.
        KernelTestFailSystemWrites(1);

        EXPECT_EQ(runSave(host), c.result);

        KernelTestFailSystemWrites(0);
        EXPECT_EQ(host.calls.back(), "release");
        expectNothingHeld(before);
    }
}

// A kernel that keeps no handle in error: each line, one at a time, comes up short and every other write
// goes through. The save goes on exactly as it would after a whole line, except that a row's last line
// ends the rows, and the result is -5 whichever line it was.
TEST(SaveFailure, AShortWriteOfAnyLineFailsTheSaveWithoutAStickyError) {
    const Lines complete = splitLines(completeFile());
    ASSERT_EQ(complete.size(), size_t(kLinesInFile));
    // Lines 20 to 39 are the rows, two a row; the second of each is the row's last line.
    const auto endsARow = [](int line) { return line >= 20 && line < 40 && line % 2 == 1; };
    for (int line = 1; line <= kLinesInFile; ++line) {
        SCOPED_TRACE("line " + std::to_string(line));
        const FailureControlsOff controlsOff;
        TempFile file;
        SaveHost host(kWidth, kHeight, file.path());
        const KernelSnapshot before;
        const int32_t writesBefore = KernelTestWriteCount();
        KernelTestStickyWriteErrors(0);
        KernelTestShortWrite(line);

        EXPECT_EQ(runSave(host), ResultWriteError);

        const int rowsFetched = endsARow(line) ? (line - 19) / 2 : kHeight;
        std::string expected;
        for (int i = 1; i <= kLinesInFile; ++i) {
            const bool skipped = endsARow(line) && i > line && i < 40;
            if (skipped) continue;
            expected += complete[size_t(i - 1)] + (i == line ? "\r" : "\r\n");
        }
        EXPECT_EQ(readFileBytes(file.path()), expected);
        EXPECT_EQ(host.fetches, rowsFetched);
        EXPECT_EQ(host.calls.back(), "release");
        EXPECT_EQ(KernelTestWriteCount() - writesBefore, endsARow(line) ? line + 2 : kLinesInFile);
        expectNothingHeld(before);
    }
}

#if !defined(_WIN32)
TEST(SaveFailure, FullDeviceFailsTheSave) {
    if (!fileExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    SaveHost host(kWidth, kHeight, "/dev/full");
    const KernelSnapshot before;
    EXPECT_EQ(runSave(host), -5);
    EXPECT_EQ(host.calls.size(), size_t(kHeight + 2));
    expectNothingHeld(before);
}
#endif

}  // namespace
