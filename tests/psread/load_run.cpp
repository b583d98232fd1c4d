// The loader tests' host: a row callback that records, and a load through loadHexRaster.
#include "tests/psread/load_run.h"

#include "filter/result_codes.h"
#include "psread/hex_raster_loader.h"
#include "tests/support/test_files.h"
#include "toolkit/harness/filter_requests.h"
#include "toolkit/kernel/kernel_toolkit.h"

// Plays the host for the loader's tests. loadBytes writes a temporary file and passes it to
// hostLoad, which builds the request, runs loadHexRaster and gathers the outcome in a LoadRun.
// During the load recordRow gets the run's RowLog back through userData, checks its arguments,
// copies the row and answers whether to go on.
int32_t FLT_CALL recordRow(HostWord userData, FltBitmap* bitmap, uint8_t* row, int32_t rowFlags, int32_t rowIndex,
                           int32_t rowCount, HostWord arg) {
    RowLog* log = reinterpret_cast<RowLog*>(userData);
    if (bitmap != log->bitmap || rowCount != 1 || arg != kRowArg || rowIndex != int32_t(log->rows.size()))
        log->argumentsRight = false;
    // The bytes are copied, so the log does not depend on the row buffer after the call.
    log->rows.emplace_back(row, row + log->bytesPerRow);
    log->flags.push_back(rowFlags);
    if (log->journal != nullptr) *log->journal += char('0' + rowIndex % 10);
    return rowIndex == log->stopAtRow ? log->stopResult : ResultSuccess;
}

LoadRun hostLoad(const std::string& path, const LoadSetup& setup) {
    LoadRun run;
    run.bitmap = setup.bitmap;
    run.log.bytesPerRow = setup.bytesPerRow;
    run.log.stopAtRow = setup.stopAtRow;
    run.log.stopResult = setup.stopResult;
    run.log.journal = setup.journal;
    run.log.bitmap = &run.bitmap;
    LoadCalls calls;
    calls.takeRow = &recordRow;
    calls.userData = reinterpret_cast<HostWord>(&run.log);
    calls.rowArg = kRowArg;
    calls.readBufferSize = setup.readBufferSize;
    FltLoadRequest request = loadRequestFor(path.c_str(), &run.bitmap, calls);
    run.info = setup.hostInfo;
    run.info.format = FormatEpsRaster;
    run.result = loadHexRaster(&request, &run.info);
    // A changed handle means that the load made a palette; its entries, 4 bytes each, are copied
    // before it is destroyed.
    if (run.bitmap.palette != setup.bitmap.palette) {
        int32_t count = 0;
        const uint8_t* entries = KernelPaletteEntries(run.bitmap.palette, &count);
        run.palette.assign(entries, entries + size_t(count) * 4);
        KernelDestroyPalette(run.bitmap.palette);
    }
    // Noted before the storage is released, as the pointer may not survive that.
    run.bitmapSetUp = run.bitmap.storage != nullptr;
    KernelFreeBitmap(&run.bitmap);
    return run;
}

LoadRun loadBytes(const std::string& bytes, const LoadSetup& setup) {
    TempFile file;
    writeFileBytes(file.path(), bytes);
    return hostLoad(file.path(), setup);
}
