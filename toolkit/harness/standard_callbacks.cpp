/*
 * Supplies ready callbacks for a load and a save, with their state in structs the caller owns.
 * KeptRows and MemoryGreyView travel as addresses in host words, so they must stay in place until
 * the load or save is over; the description goes through a thread-local pointer instead. In a
 * save, prepare puts the view's address in the state, where fetch and release find it. Unexpected
 * arguments are counted, not reported, so the caller has to look at the counters afterwards.
 */
#include "toolkit/harness/standard_callbacks.h"

#include <cstring>

namespace {

// Points into the innermost GivenDescription standing on this thread, which is why that class
// cannot be copied.
thread_local const FltFileInfo* givenDescription = nullptr;

int32_t FLT_CALL prepareMemoryView(FltBitmap*, FltBitmap** converted, int32_t bitsPerPixel, uint32_t* flags,
                                   uint8_t** rowBuffer, int32_t, HostWord arg1, HostWord, HostWord* state) {
    auto* view = reinterpret_cast<MemoryGreyView*>(arg1);
    ++view->prepares;
    // A call with both the depth and the flag wrong counts as one fault. The outputs are filled in
    // all the same, even when prepareResult is a failure.
    if (bitsPerPixel != 8 || (*flags & kSaveFlagConverting) == 0) ++view->argumentFaults;
    view->converted = FltBitmap{};
    view->converted.width = view->width;
    view->converted.height = view->height;
    // Exactly one row, so that a write past it shows under the sanitizers; a row of no pixels still
    // gets a byte to point at.
    view->rowBuffer.assign(view->width > 0 ? size_t(view->width) : 1, 0);
    *converted = &view->converted;
    *rowBuffer = view->rowBuffer.data();
    *state = arg1;
    return view->prepareResult;
}

int32_t FLT_CALL fetchMemoryRow(FltBitmap*, FltBitmap* converted, uint8_t* rowBuffer, int32_t rowIndex, int32_t,
                                uint32_t, HostWord, HostWord, HostWord state) {
    auto* view = reinterpret_cast<MemoryGreyView*>(state);
    // Recorded before the checks, so refused rows appear in the list too.
    view->fetchedRows.push_back(rowIndex);
    if (converted != &view->converted || rowIndex < 0 || rowIndex >= view->height) {
        ++view->argumentFaults;
        return 0;
    }
    return view->fillRow(rowIndex, rowBuffer);
}

// The state itself is not cleared, so a second release with the same state is counted again.
int32_t FLT_CALL releaseMemoryView(FltBitmap*, FltBitmap** converted, uint32_t*, uint8_t** rowBuffer, HostWord* state) {
    // A release without a prepare finds no view in the state.
    if (*state != 0) ++reinterpret_cast<MemoryGreyView*>(*state)->releases;
    *converted = nullptr;
    *rowBuffer = nullptr;
    return 0;
}

}  // namespace

// The copy in info_ lets the caller's record change or go; previous_ brings an outer description
// back when a nested one ends.
GivenDescription::GivenDescription(const FltFileInfo& info) : previous_(givenDescription), info_(info) {
    givenDescription = &info_;
}

GivenDescription::~GivenDescription() { givenDescription = previous_; }

int32_t FLT_CALL describeAsGiven(const char*, FltFileInfo* info) {
    if (givenDescription == nullptr) return ResultBadFormat;
    std::memcpy(info, givenDescription, sizeof(FltFileInfo));
    return ResultSuccess;
}

// The row that stops the load is still summed, counted and kept, because the stop tests come last.
// The checksum depends on byte order and wraps at 32 bits: from 0, bytes 1, 2 give 33 and bytes 2,
// 1 give 63.
int32_t FLT_CALL keepRow(HostWord userData, FltBitmap*, uint8_t* row, int32_t rowFlags, int32_t rowIndex,
                         int32_t rowCount, HostWord) {
    auto* kept = reinterpret_cast<KeptRows*>(userData);
    if (rowCount != 1) ++kept->callsOfSeveralRows;
    // Every byte of the row is read, so a row buffer shorter than the row shows under the sanitizers.
    for (int64_t i = 0; i < kept->bytesPerRow; ++i) kept->checksum = kept->checksum * 31 + row[i];
    ++kept->rowsSeen;
    if (kept->keepBytes) {
        kept->rows.emplace_back(row, row + kept->bytesPerRow);
        kept->rowFlags.push_back(rowFlags);
        kept->rowIndices.push_back(rowIndex);
    }
    if (rowIndex == kept->stopAtRow) return 0;
    // With 100 bytes per row and a limit of 250, the third row makes 300 and answers 0; a total
    // equal to the limit goes on.
    if (kept->stopAfterBytes > 0 && kept->rowsSeen * kept->bytesPerRow > kept->stopAfterBytes) return 0;
    return ResultSuccess;
}

FltLoadRequest keptRowsRequest(const char* fileName, FltBitmap* bitmap, KeptRows* rows, uint32_t readBufferSize) {
    // rowArg stays 0, since keepRow finds everything through userData.
    LoadCalls calls;
    calls.describe = &describeAsGiven;
    calls.takeRow = &keepRow;
    calls.userData = reinterpret_cast<HostWord>(rows);
    calls.readBufferSize = readBufferSize;
    return loadRequestFor(fileName, bitmap, calls);
}

SaveCalls memoryGreyViewCalls(MemoryGreyView* view) {
    SaveCalls calls;
    calls.prepare = &prepareMemoryView;
    calls.fetchRow = &fetchMemoryRow;
    calls.release = &releaseMemoryView;
    // arg2 stays 0; none of the three callbacks reads it.
    calls.arg1 = reinterpret_cast<HostWord>(view);
    return calls;
}
