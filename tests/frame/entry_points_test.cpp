// fltInfo's identification of a file's kind and fltLoad's choice of branch, before either branch reads.
#include <gtest/gtest.h>

#include <string>

#include "filter/entry_points.h"
#include "filter/result_codes.h"
#include "tests/support/kernel_checks.h"
#include "tests/support/test_files.h"

namespace {

// A kernel hook is a plain function without a context argument, so the count and the hook to pass
// on to are kept per thread.
thread_local int readCalls = 0;
thread_local KernelReadHook formerRead = nullptr;

int32_t FLT_CALL countingRead(int32_t handle, void* buffer, uint32_t count) {
    ++readCalls;
    return formerRead(handle, buffer, count);
}

// Counts reads for the object's life. The swap exchanges slot with the hook in place, so the same
// call installs and restores. Only the constructor clears readCalls, so the count can still be
// read once the object is gone.
struct CountedReads {
    void* slot = reinterpret_cast<void*>(&countingRead);
    CountedReads() {
        readCalls = 0;
        KernelSwapIoHooks(nullptr, &slot, nullptr, nullptr, nullptr);
        formerRead = reinterpret_cast<KernelReadHook>(slot);
    }
    ~CountedReads() { KernelSwapIoHooks(nullptr, &slot, nullptr, nullptr, nullptr); }
};

// Closes the handle and removes its own set-up before returning, so a snapshot taken around the
// call shows only what fltInfo left behind.
int32_t identify(const std::string& bytes, FltFileInfo* info) {
    TempFile file;
    writeFileBytes(file.path(), bytes);
    const int32_t handle = KernelOpen(file.c_str(), kOpenBinary, kPermissionRead);
    // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that returns
    // a value.
    EXPECT_GE(handle, 0);
    FltInfoRequest request = {};
    request.fileHandle = handle;
    request.fileInfo = info;
    const int32_t result = fltInfo(&request);
    KernelClose(handle);
    return result;
}

// Fills up with blanks to 64 bytes, so that a short head is not turned away merely for its length.
// A head longer than 64 would be cut.
std::string padded(std::string head) {
    head.resize(64, ' ');
    return head;
}

}  // namespace

TEST(FltInfo, FilesOfOtherKindsAreNotRecognised) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"29 bytes beginning %!PS", std::string("%!PS-Adobe-3.0 EPSF-3.0\r\n12").substr(0, 29)},
        {"empty file", ""},
        {"lower-case signature", padded("%!ps-Adobe-3.0 EPSF-3.0\r\n")},
        {"upper-case signature", padded("%!PS").replace(2, 2, "ps")},
        {"blank before the signature", padded(" %!PS-Adobe-3.0 EPSF-3.0\r\n")},
        {"byte-order mark before the signature", padded("\xEF\xBB\xBF%!PS-Adobe-3.0 EPSF-3.0\r\n")},
        {"a PNG file", padded("\x89PNG\r\n\x1A\n")},
        // The binary magic sends a file to the preview branch, never to the text reader, whatever follows.
        {"binary magic followed by PostScript text",
         std::string("\xC5\xD0\xD3\xC6", 4) + std::string(26, '\0') + "\r\n100 50 8 [100 0 0 -50 0 50] {x} image\r\n"},
    };
    for (const Case& c : cases) {
        KernelSnapshot before;
        // Cleared for each case, so a format of FormatEpsRaster could only come from this call.
        FltFileInfo info = {};
        EXPECT_EQ(identify(c.bytes, &info), ResultNotRecognized) << c.name;
        EXPECT_NE(info.format, FormatEpsRaster) << c.name;
        expectNothingHeld(before, c.name);
    }
}

// The statement buffer has to be obtained before the first read: a failed allocation must leave
// the read count at zero.
TEST(FltInfo, NoStatementBufferMeansNoMemoryAndNothingRead) {
    FailureControlsOff off;
    KernelSnapshot before;
    TempFile file;
    writeFileBytes(file.path(), padded("%!PS-Adobe-3.0 EPSF-3.0\r\n"));
    const int32_t handle = KernelOpen(file.c_str(), kOpenBinary, kPermissionRead);
    ASSERT_GE(handle, 0);
    FltFileInfo info = {};
    FltInfoRequest request = {};
    request.fileHandle = handle;
    request.fileInfo = &info;
    int32_t result;
    {
        CountedReads reads;
        // Armed right before the call, after the file is written and opened, so that the set-up
        // can't use up the failure.
        KernelTestFailAllocation(1);
        result = fltInfo(&request);
    }
    EXPECT_EQ(result, ResultNoMemory);
    EXPECT_EQ(readCalls, 0);
    // The snapshot was taken before the open, so the handle has to be closed before the two are
    // compared.
    KernelClose(handle);
    expectNothingHeld(before);
}

namespace {

// Set by load before each call, for describe to report in the host's place.
thread_local int32_t describedFormat = 0;
thread_local int32_t describeResult = 1;
thread_local int openCalls = 0;
thread_local KernelOpenHook formerOpen = nullptr;

// Stands in for the host's info callback. The size and depth stay at a plain 1 by 1 with 8 bits,
// so that only the format and the result differ between cases.
int32_t FLT_CALL describe(const char*, FltFileInfo* info) {
    info->format = describedFormat;
    info->width = info->height = 1;
    info->bitsPerPixel = 8;
    return describeResult;
}

int32_t FLT_CALL countingOpen(const char* name, int32_t flags, int32_t permission) {
    ++openCalls;
    return formerOpen(name, flags, permission);
}

int32_t FLT_CALL acceptRow(HostWord, FltBitmap*, uint8_t*, int32_t, int32_t, int32_t, HostWord) { return 1; }

// Runs fltLoad with a host that reports the given format and result. The open hook is in place
// only around fltLoad, so openCalls leaves out the opens made while writing the test file.
int32_t load(const std::string& path, int32_t format, int32_t infoResult) {
    describedFormat = format;
    describeResult = infoResult;
    FltBitmap bitmap = {};
    FltLoadRequest request = {};
    request.fileName = path.c_str();
    request.bitmap = &bitmap;
    request.rowCallback = &acceptRow;
    request.infoCallback = &describe;
    request.readBufferSize = 4096;
    bitmap.flags = kBitmapStorageReady;
    void* slot = reinterpret_cast<void*>(&countingOpen);
    openCalls = 0;
    KernelSwapIoHooks(&slot, nullptr, nullptr, nullptr, nullptr);
    // Must follow the swap, which puts the former hook into slot, and come before fltLoad, whose
    // opens countingOpen passes on through it.
    formerOpen = reinterpret_cast<KernelOpenHook>(slot);
    const int32_t result = fltLoad(&request);
    KernelSwapIoHooks(&slot, nullptr, nullptr, nullptr, nullptr);
    return result;
}

}  // namespace

TEST(FltLoad, AFileTheHostCannotDescribeOrOfAnotherFormatIsABadFormat) {
    TempFile file;
    writeFileBytes(file.path(), padded("%!PS-Adobe-3.0 EPSF-3.0\r\n"));
    struct Case {
        int32_t format, infoResult;
    };
    // The first three keep the right format and vary the callback's result, where even 2 is
    // refused: only 1 counts as success. The last four report success with another format.
    const Case cases[] = {
        {FormatEpsRaster, 0}, {FormatEpsRaster, -10}, {FormatEpsRaster, 2}, {0, 1}, {17, 1}, {62, 1}, {-16, 1}};
    for (const Case& c : cases) {
        KernelSnapshot before;
        EXPECT_EQ(load(file.path(), c.format, c.infoResult), ResultBadFormat)
            << "format " << c.format << ", info result " << c.infoResult;
        EXPECT_EQ(openCalls, 0) << "the file is not touched";
        expectNothingHeld(before);
    }
}

TEST(FltLoad, TheReportedFormatNotTheFileChoosesTheBranch) {
    TempFile file;
    // Binary magic, but reported as PostScript text: the text loader opens it (and refuses it).
    writeFileBytes(file.path(), std::string("\xC5\xD0\xD3\xC6", 4) + std::string(60, '\0'));
    KernelSnapshot before;
    EXPECT_EQ(load(file.path(), FormatEpsRaster, 1), ResultBadFormat);
    // The result alone would prove little, as a refusal before opening gives ResultBadFormat too.
    // The single open shows that the reported format led to a loader that went to the file.
    EXPECT_EQ(openCalls, 1);
    expectNothingHeld(before);
}
