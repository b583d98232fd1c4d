// The test host's callbacks check every argument against what the host handed over.
#include "tests/support/save_host.h"

#include <algorithm>

#include "filter/entry_points.h"
#include "toolkit/harness/filter_requests.h"
#include "toolkit/kernel/kernel_toolkit.h"

namespace {

// The callbacks find their host here, as their argument words carry fixed values to be checked.
// Being per thread, it keeps saves on different threads apart.
thread_local SaveHost* activeHost = nullptr;
thread_local int32_t blocksBefore = 0;
thread_local int32_t handlesBefore = 0;

// Faults are collected instead of stopping the save, each headed by the latest call, as in "fetch
// 3: row buffer". A callback must therefore add itself to calls before its first check.
void expectArgument(SaveHost& host, bool holds, const char* what) {
    if (!holds) host.argumentFaults.push_back(host.calls.back() + ": " + what);
}

// Checks that the slots arrive empty before filling them. They are filled even when prepareResult
// is a failure, so a test can see what the module does with them then.
int32_t FLT_CALL prepareView(FltBitmap* bitmap, FltBitmap** converted, int32_t bitsPerPixel, uint32_t* flags,
                             uint8_t** rowBuffer, int32_t one, HostWord arg1, HostWord arg2, HostWord* state) {
    SaveHost& host = *activeHost;
    host.calls.push_back("prepare");
    expectArgument(host, bitmap == &host.source, "bitmap");
    expectArgument(host, converted != nullptr && *converted == nullptr, "converted slot, empty");
    expectArgument(host, bitsPerPixel == 8, "bits per pixel");
    expectArgument(host, flags == &host.request.flags, "address of flags");
    expectArgument(host, *flags == (kHostFlags | kSaveFlagConverting), "flags with 0x800 set");
    expectArgument(host, rowBuffer != nullptr && *rowBuffer == nullptr, "row buffer slot, empty");
    expectArgument(host, one == 1, "the constant 1");
    expectArgument(host, arg1 == kCallbackArg1 && arg2 == kCallbackArg2, "callback words");
    expectArgument(host, state != nullptr && *state == 0, "state slot, 0");
    *converted = &host.converted;
    *rowBuffer = host.rowBuffer.data();
    *state = kHostState;
    return host.prepareResult;
}

int32_t FLT_CALL fetchRow(FltBitmap* bitmap, FltBitmap* converted, uint8_t* rowBuffer, int32_t rowIndex, int32_t one,
                          uint32_t flags, HostWord arg1, HostWord arg2, HostWord state) {
    SaveHost& host = *activeHost;
    host.calls.push_back("fetch " + std::to_string(rowIndex));
    expectArgument(host, bitmap == &host.source, "bitmap");
    expectArgument(host, converted == &host.converted, "converted");
    expectArgument(host, rowBuffer == host.rowBuffer.data(), "row buffer");
    expectArgument(host, one == 1, "one row per call");
    // Compared with the record's present value, not a constant, so a change made to the flags
    // during the save is followed.
    expectArgument(host, flags == host.request.flags, "flags as they stand");
    expectArgument(host, arg1 == kCallbackArg1 && arg2 == kCallbackArg2, "callback words");
    expectArgument(host, state == kHostState, "state");
    // Fetches count from 0 and the failing one is counted too: with fetchFailsAt at 2 the third
    // fetch fails, leaving the row buffer as it was.
    if (host.fetches++ == host.fetchFailsAt) return host.fetchFailResult;
    // A row outside the stored ones gets its own result, so a wrong index does not read past
    // storedRows.
    if (rowIndex < 0 || size_t(rowIndex) >= host.storedRows.size()) return -99;
    const std::vector<uint8_t>& row = host.storedRows[size_t(rowIndex)];
    std::copy(row.begin(), row.end(), rowBuffer);
    return 1;
}

int32_t FLT_CALL releaseView(FltBitmap* bitmap, FltBitmap** converted, uint32_t* flags, uint8_t** rowBuffer,
                             HostWord* state) {
    SaveHost& host = *activeHost;
    host.calls.push_back("release");
    expectArgument(host, bitmap == &host.source, "bitmap");
    expectArgument(host, converted != nullptr && *converted == &host.converted, "converted slot");
    expectArgument(host, flags == &host.request.flags, "address of flags");
    expectArgument(host, rowBuffer != nullptr && *rowBuffer == host.rowBuffer.data(), "row buffer slot");
    expectArgument(host, state != nullptr && *state == kHostState, "state slot");
    // Both differences show what is held at this moment beyond the level before the save; a file
    // already closed adds nothing to the handle count.
    host.blocksAtRelease = KernelTestLiveBlocks() - blocksBefore;
    host.handlesAtRelease = KernelTestOpenHandles() - handlesBefore;
    return 77;  // ignored by the module
}

}  // namespace

// The request is built from addresses within this object and the callbacks compare against them,
// so the host must stay where it was constructed.
SaveHost::SaveHost(int32_t width, int32_t height, const std::string& name) : fileName(name) {
    source.width = converted.width = width;
    source.height = converted.height = height;
    converted.bitsPerPixel = 8;
    // Rows differ from each other and from their neighbours' columns, so swaps and shifts show.
    for (int32_t r = 0; r < height && r < 4096; ++r) {
        // The loop stores at most 4096 rows, so a test can declare an enormous height without the
        // memory for it; a height of 0 or less stores none.
        std::vector<uint8_t> row(size_t(width > 0 ? width : 0));
        // Wraps at 256: row 1, column 2 gives 31 + 14 + 3 = 48.
        for (size_t c = 0; c < row.size(); ++c) row[c] = uint8_t(r * 31 + int32_t(c) * 7 + 3);
        storedRows.push_back(row);
    }
    // At least one byte is kept, so that the buffer has a real address even for a width of 0 or
    // less.
    rowBuffer.resize(size_t(width > 0 ? width : 1));
    SaveCalls calls;
    calls.prepare = &prepareView;
    calls.fetchRow = &fetchRow;
    calls.release = &releaseView;
    calls.arg1 = kCallbackArg1;
    calls.arg2 = kCallbackArg2;
    request = saveRequestFor(fileName.c_str(), &source, calls);
    request.flags = kHostFlags;
}

// The host must be in place before the entry runs, and the counts are taken last so that they
// cover the save alone. Without an entry the directly linked fltSave is used.
int32_t runSave(SaveHost& host, SaveEntry entry) {
    activeHost = &host;
    blocksBefore = KernelTestLiveBlocks();
    handlesBefore = KernelTestOpenHandles();
    const int32_t result = (entry != nullptr ? entry : &fltSave)(&host.request);
    // The host belongs to the caller and may go after this, so no pointer to it is kept.
    activeHost = nullptr;
    return result;
}

std::vector<std::string> splitLines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    // Only the CR LF pair splits; a lone CR or LF stays in its line. "a", CR LF, CR LF gives "a"
    // and an empty line.
    for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(bytes.substr(start, end - start));
    }
    // Text after the last CR LF still counts as a line, while bytes ending in CR LF add no empty
    // one.
    if (start < bytes.size()) lines.push_back(bytes.substr(start));
    return lines;
}
