/*
 * Drives a filter through its two calls, describe and load, and gathers what came back so that
 * tests can compare plain values. The bytes go through a temporary file; the description sizes the
 * rows, and a row callback copies each one into the result. The palette and bitmap are freed
 * before the result is returned, which lets the damage check compare the kernel's state from
 * before the run with the state after it.
 */
#include "tests/psimage/wide_run.h"

#include <gtest/gtest.h>

#include "filter/entry_points.h"
#include "filter/result_codes.h"
#include "kernel/kernel_services.h"
#include "tests/support/kernel_checks.h"
#include "tests/support/test_files.h"
#include "toolkit/harness/filter_requests.h"
#include "toolkit/harness/standard_callbacks.h"
#include "toolkit/kernel/kernel_toolkit.h"

namespace {

struct Recorder {
    WideRun* run;
    uint64_t bytesPerRow;
    int32_t stopAtRow;
};

int32_t FLT_CALL recordRow(HostWord userData, FltBitmap* bitmap, uint8_t* row, int32_t rowFlags, int32_t rowIndex,
                           int32_t rowCount, HostWord) {
    Recorder* r = reinterpret_cast<Recorder*>(userData);
    (void)bitmap;
    (void)rowCount;
    r->run->rows.emplace_back(row, row + r->bytesPerRow);
    r->run->rowFlags.push_back(rowFlags);
    // The row is already recorded at this point, so the one answered with 0 is in the result as
    // well.
    return rowIndex == r->stopAtRow ? 0 : ResultSuccess;
}

}  // namespace

std::string psFile(const std::vector<std::string>& lines) {
    std::vector<std::string> all = {"%!PS-Adobe-3.0 EPSF-3.0"};
    all.insert(all.end(), lines.begin(), lines.end());
    return crlfLines(all);
}

WideRun readWide(const std::string& bytes, bool letter, int32_t stopAtRow) {
    WideRun run;
    TempFile file;
    writeFileBytes(file.path(), bytes);
    const int32_t handle = KernelOpen(file.c_str(), kOpenBinary, kPermissionRead);
    FltInfoRequest infoRequest = infoRequestFor(handle, &run.info);
    run.infoResult = letter ? fltInfo(&infoRequest) : fltInfoEx(&infoRequest);
    KernelClose(handle);
    if (run.infoResult != ResultSuccess) return run;

    FltBitmap bitmap = {};
    // Bits round up to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2. The casts make the
    // product 64 bits wide.
    Recorder recorder = {&run, (uint64_t(run.info.width) * uint64_t(run.info.bitsPerPixel) + 7) / 8, stopAtRow};
    LoadCalls calls;
    calls.describe = &describeAsGiven;
    calls.takeRow = &recordRow;
    calls.userData = reinterpret_cast<HostWord>(&recorder);
    FltLoadRequest request = loadRequestFor(file.c_str(), &bitmap, calls);
    {
        const GivenDescription given(run.info);
        run.loadResult = letter ? fltLoad(&request) : fltLoadEx(&request);
    }
    run.bitsPerPixel = bitmap.bitsPerPixel;
    run.rowOrder = bitmap.rowOrder;
    if (bitmap.palette != 0) {
        int32_t count = 0;
        const uint8_t* entries = KernelPaletteEntries(bitmap.palette, &count);
        // Entries take 4 bytes each and are copied out before the palette is destroyed.
        run.palette.assign(entries, entries + size_t(count) * 4);
        KernelDestroyPalette(bitmap.palette);
    }
    // Runs after a failed load as well, so a bitmap set up before the failure is not left held.
    KernelFreeBitmap(&bitmap);
    return run;
}

std::string hexRows(const WideRun& run) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t r = 0; r < run.rows.size(); ++r) {
        if (r > 0) text += '|';
        for (uint8_t b : run.rows[r]) {
            text += digits[b >> 4];
            text += digits[b & 15];
        }
    }
    return text;
}

void expectDamagedCase(const DamagedCase& c) {
    const KernelSnapshot before;
    const WideRun run = readWide(psFile(c.lines));
    EXPECT_EQ(run.infoResult, c.infoResult) << c.name;
    // After a refused description the load never ran, so its result and rows say nothing.
    if (c.infoResult == ResultSuccess) {
        EXPECT_EQ(run.loadResult, c.loadResult) << c.name;
        EXPECT_EQ(run.rows.size(), c.rowsBefore) << c.name;
    }
    expectNothingHeld(before, c.name);
}
