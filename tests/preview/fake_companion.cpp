// The fake companion filter: fltInfo reads the fake header through the host's handle; fltLoad opens
// the file by name, checks its size, delivers the rows and closes it, all through the kernel.
#include "tests/support/fake_companion.h"

#include <cstring>
#include <vector>

#include "filter/host_records.h"
#include "toolkit/kernel/kernel_toolkit.h"

#if defined(_WIN32)
#define FAKE_EXPORT extern "C" __declspec(dllexport)
#else
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

// One journal for each thread: a call writes to the journal of the thread it runs on, and
// fakeCompanionJournal hands out the caller's own, so both must happen on the same thread.
thread_local FakeCompanionJournal journal;

struct FakeHeader {
    bool valid;
    int32_t infoResult, loadResult, width, height;
};

// Low byte first on every machine: 2C 01 00 00 gives 300. Each byte is widened before its shift,
// so a high top byte is not shifted into an int's sign.
int32_t wordAt(const uint8_t* bytes) {
    return int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24);
}

// Reads the header at the handle's current position.
FakeHeader readFakeHeader(int32_t handle) {
    uint8_t bytes[kFakeHeaderSize] = {};
    const int32_t got = KernelRead(handle, bytes, kFakeHeaderSize);
    // Copied before the check, so that the journal also shows the start of a file that is no fake.
    std::memcpy(journal.firstBytes, bytes, sizeof journal.firstBytes);
    if (got != int32_t(kFakeHeaderSize) || std::memcmp(bytes, "FAKETIFF", 8) != 0) return FakeHeader{};
    return FakeHeader{true, wordAt(bytes + 8), wordAt(bytes + 12), wordAt(bytes + 16), wordAt(bytes + 20)};
}

void noteCall(const void* request) {
    journal.lastRequest = request;
    journal.hooksDefaultInCall = KernelTestHooksAreDefault();
}

int32_t deliverFakeRows(FltLoadRequest* request, int32_t handle, const FakeHeader& header) {
    // At least one byte, so that a width of 0 still gives the callback a row pointer that is not
    // null.
    std::vector<uint8_t> row(size_t(header.width > 0 ? header.width : 1));
    for (int32_t y = 0; y < header.height; ++y) {
        if (KernelRead(handle, row.data(), uint32_t(header.width)) != header.width) return -7;
        // 4 marks the first row and 8 the last: three rows get 7, 3 and 11, a single row 15.
        const int32_t flags = 3 | (y == 0 ? 4 : 0) | (y == header.height - 1 ? 8 : 0);
        const int32_t result =
            request->rowCallback(request->userData, request->bitmap, row.data(), flags, y, 1, request->rowCallbackArg);
        // Any answer but 1 stops the delivery and becomes fltLoad's result in place of the
        // header's.
        if (result != 1) return result;
    }
    return 1;
}

}  // namespace

FAKE_EXPORT FakeCompanionJournal* FLT_CALL fakeCompanionJournal() { return &journal; }

FAKE_EXPORT int32_t FLT_CALL fltInfo(FltInfoRequest* request) {
    ++journal.infoCalls;
    noteCall(request);
    KernelSeek(request->fileHandle, 0, 0);
    const FakeHeader header = readFakeHeader(request->fileHandle);
    journal.sizeFromEnd = KernelSeek(request->fileHandle, 0, 2);
    if (!header.valid) return 0;
    FltFileInfo* info = request->fileInfo;
    info->format = kFakeFormat;
    info->width = header.width;
    info->height = header.height;
    info->bitsPerPixel = 8;
    // Rows count as rounded up to 4 bytes: width 5 and height 3 give 8 * 3 = 24.
    info->imageSize = uint32_t((header.width + 3) / 4 * 4 * header.height);
    std::strcpy(info->compression, "Fake");
    return header.infoResult;
}

FAKE_EXPORT int32_t FLT_CALL fltLoad(FltLoadRequest* request) {
    ++journal.loadCalls;
    noteCall(request);
    const int32_t handle = KernelOpen(request->fileName, 0x8000, 0x100);
    journal.openedHandle = handle;
    if (handle < 0) return -10;
    // No seek before this read: the open must leave the handle at the start of the data.
    const FakeHeader header = readFakeHeader(handle);
    journal.sizeFromEnd = KernelSeek(handle, 0, 2);
    // Finding the size moved the position to the end; the first row starts right after the header.
    KernelSeek(handle, int32_t(kFakeHeaderSize), 0);
    const int32_t delivered = header.valid ? deliverFakeRows(request, handle, header) : 0;
    journal.closeResult = KernelClose(handle);
    char probe[8];
    // Back to the start, so that a handle still open would yield data here and not merely the end
    // of the file.
    KernelSeek(handle, 0, 0);
    journal.readAfterClose = KernelRead(handle, probe, sizeof probe);
    // The header's loadResult counts only once every row was accepted; a file without a valid
    // header gives 0.
    if (delivered != 1) return delivered;
    return header.loadResult;
}
