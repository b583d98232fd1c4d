// The callbacks every host of the module needs in some form, over memory: a description given before
// the load, rows kept or summed as they come, and an 8-bit view for saves made row by row by a function.
// Tests and fuzzers build their recorders and checks on top of these.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "filter/host_records.h"
#include "filter/result_codes.h"
#include "toolkit/harness/filter_requests.h"

// The info callback carries no host word, so the description reaches it through the calling thread:
// while a GivenDescription stands, describeAsGiven answers with a copy of info.
class GivenDescription {
public:
    explicit GivenDescription(const FltFileInfo& info);
    ~GivenDescription();
    GivenDescription(const GivenDescription&) = delete;
    GivenDescription& operator=(const GivenDescription&) = delete;

private:
    const FltFileInfo* previous_;
    FltFileInfo info_;
};
// 1 with the given description; ResultBadFormat (the host cannot describe the file) when none stands.
int32_t FLT_CALL describeAsGiven(const char* fileName, FltFileInfo* info);

// The rows of a load. keepRow takes userData as a KeptRows.
struct KeptRows {
    int64_t bytesPerRow = 0;     // bytes of each row that are read: the row as the description gives it
    bool keepBytes = true;       // false: the rows are only counted and summed into checksum
    int32_t stopAtRow = -1;      // the callback for this row index answers 0, which stops the load
    int64_t stopAfterBytes = 0;  // above 0: the first row that brings the total past this answers 0

    int64_t rowsSeen = 0;
    uint32_t checksum = 0;
    int32_t callsOfSeveralRows = 0;  // calls whose row count was not 1
    // With keepBytes: each row's bytes, flags and index, in the order of the calls.
    std::vector<std::vector<uint8_t>> rows;
    std::vector<int32_t> rowFlags;
    std::vector<int32_t> rowIndices;
};
int32_t FLT_CALL keepRow(HostWord userData, FltBitmap* bitmap, uint8_t* row, int32_t rowFlags, int32_t rowIndex,
                         int32_t rowCount, HostWord arg);
// A load request over keepRow and describeAsGiven.
FltLoadRequest keptRowsRequest(const char* fileName, FltBitmap* bitmap, KeptRows* rows, uint32_t readBufferSize);

// An 8-bit view for fltSave whose rows fillRow makes when the module fetches them.
struct MemoryGreyView {
    int32_t width = 0;  // of the view handed over, which may differ from the source bitmap's
    int32_t height = 0;
    int32_t prepareResult = ResultSuccess;
    // Fills row rowIndex of the view (width bytes); its result is the fetch's answer.
    std::function<int32_t(int32_t rowIndex, uint8_t* row)> fillRow;

    int32_t prepares = 0;
    int32_t releases = 0;
    std::vector<int32_t> fetchedRows;
    // Calls with arguments a host would not have handed: a depth other than 8, prepare without the
    // converting flag, a fetch for another view or a row outside the view.
    int32_t argumentFaults = 0;

    FltBitmap converted = {};
    std::vector<uint8_t> rowBuffer;
};
// The three callbacks over view, which travels as arg1 and as the state.
SaveCalls memoryGreyViewCalls(MemoryGreyView* view);
