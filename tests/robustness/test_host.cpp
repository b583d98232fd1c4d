/*
 * Loads the built module once for the whole test program and drives it as a host would. A global
 * test environment fills the shared loadedModule before the first test and unloads it after the
 * last, so the functions here work only while tests run. A typical path saves an image, identifies
 * the file, and hands the resulting description back for the load. Each call keeps its request,
 * callbacks and results in locals and shares only the loaded module with other calls.
 */
#include "tests/robustness/test_host.h"

#include <gtest/gtest.h>

#include <cstring>

#include "filter/result_codes.h"
#include "tests/support/test_files.h"
#include "toolkit/harness/file_description.h"
#include "toolkit/harness/standard_callbacks.h"
#include "toolkit/kernel/kernel_toolkit.h"

namespace {

ModuleLibrary loadedModule;

class ModuleEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(loadModuleLibrary(programFolder() + "/ZPEPS80N.DLL", &loadedModule)); }
    void TearDown() override { unloadModuleLibrary(&loadedModule); }
};

// Registered during static initialization, before the tests start. Google Test takes ownership of
// the object, so it is not deleted here.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new ModuleEnvironment);

}  // namespace

const ModuleLibrary& moduleUnderTest() { return loadedModule; }

int32_t hostIdentify(const std::string& path, FltFileInfo* info) {
    return describeFile(loadedModule, path.c_str(), info);
}

LoadOutcome hostLoad(const std::string& path, const FltFileInfo& described, uint32_t readBufferSize) {
    GivenDescription description(described);
    KeptRows kept;
    // Rounded up to whole bytes: 13 pixels of 1 bit give (13 + 7) / 8 = 2. The width is widened
    // first so that the product cannot overflow 32 bits.
    kept.bytesPerRow = (int64_t(described.width) * described.bitsPerPixel + 7) / 8;
    FltBitmap bitmap = {};
    FltLoadRequest request = keptRowsRequest(path.c_str(), &bitmap, &kept, readBufferSize);
    LoadOutcome outcome;
    outcome.result = loadedModule.load(&request);
    outcome.rows = std::move(kept.rows);
    outcome.rowFlags = std::move(kept.rowFlags);
    // Runs after failed loads as well, so that whatever a load stored in the bitmap before it
    // stopped is released.
    KernelFreeBitmap(&bitmap);
    KernelDestroyPalette(bitmap.palette);
    return outcome;
}

SaveOutcome saveImage(const std::string& path, const TestImage& image, int32_t rowOrder) {
    MemoryGreyView view;
    view.width = image.width;
    view.height = image.height;
    // Captures by reference, which holds because the view is used only until save returns. With
    // four rows stored bottom-up, index 0 delivers image row 3 and index 3 delivers row 0.
    view.fillRow = [&](int32_t rowIndex, uint8_t* row) {
        // A bottom-up host stores the image's last row at index 0.
        const int32_t imageRow = rowOrder == kRowOrderBottomUp ? image.height - 1 - rowIndex : rowIndex;
        const std::vector<uint8_t> pixels = image.row(imageRow);
        std::memcpy(row, pixels.data(), pixels.size());
        return int32_t(ResultSuccess);
    };
    // Carries the size and row order but no pixels; those reach the module through the view's
    // fillRow.
    FltBitmap source = {};
    source.width = image.width;
    source.height = image.height;
    source.rowOrder = rowOrder;
    FltSaveRequest request = saveRequestFor(path.c_str(), &source, memoryGreyViewCalls(&view));
    SaveOutcome outcome;
    outcome.result = loadedModule.save(&request);
    outcome.prepareCalls = view.prepares;
    outcome.releaseCalls = view.releases;
    outcome.fetchedRows = std::move(view.fetchedRows);
    return outcome;
}
