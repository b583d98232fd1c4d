#include "tests/robustness/test_host.h"

#include <gtest/gtest.h>

#include <cstring>

#include "filter/result_codes.h"
#include "kernel/kernel_services.h"
#include "tests/support/test_files.h"
#include "toolkit/kernel/kernel_toolkit.h"

namespace {

ModuleLibrary loadedModule;

class ModuleEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(loadModuleLibrary(programFolder() + "/ZPEPS80N.DLL", &loadedModule));
    }
    void TearDown() override { unloadModuleLibrary(&loadedModule); }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new ModuleEnvironment);

struct LoadContext {
    const FltFileInfo* described;
    LoadOutcome* outcome;
};

thread_local const FltFileInfo* currentDescription = nullptr;

int32_t FLT_CALL describeFromCache(const char*, FltFileInfo* info) {
    std::memcpy(info, currentDescription, sizeof(FltFileInfo));
    return ResultSuccess;
}

int32_t FLT_CALL keepRow(HostWord userData, FltBitmap*, uint8_t* row, int32_t rowFlags, int32_t, int32_t,
                         HostWord) {
    LoadContext* context = reinterpret_cast<LoadContext*>(userData);
    const FltFileInfo& info = *context->described;
    const size_t bytes = size_t((int64_t(info.width) * info.bitsPerPixel + 7) / 8);
    context->outcome->rows.emplace_back(row, row + bytes);
    context->outcome->rowFlags.push_back(rowFlags);
    return ResultSuccess;
}

struct SaveContext {
    const TestImage* image;
    int32_t rowOrder;
    FltBitmap converted;
    std::vector<uint8_t> rowBuffer;
    SaveOutcome* outcome;
};

int32_t FLT_CALL prepareView(FltBitmap*, FltBitmap** converted, int32_t, uint32_t*, uint8_t** rowBuffer, int32_t,
                             HostWord arg1, HostWord, HostWord* state) {
    SaveContext* context = reinterpret_cast<SaveContext*>(arg1);
    ++context->outcome->prepareCalls;
    context->converted = FltBitmap{};
    context->converted.width = context->image->width;
    context->converted.height = context->image->height;
    context->rowBuffer.assign(size_t(context->image->width) + 1, 0);
    *converted = &context->converted;
    *rowBuffer = context->rowBuffer.data();
    *state = arg1;
    return ResultSuccess;
}

int32_t FLT_CALL fetchViewRow(FltBitmap*, FltBitmap*, uint8_t* rowBuffer, int32_t rowIndex, int32_t, uint32_t,
                              HostWord, HostWord, HostWord state) {
    SaveContext* context = reinterpret_cast<SaveContext*>(state);
    context->outcome->fetchedRows.push_back(rowIndex);
    // A bottom-up host stores the image's last row at index 0.
    const int32_t imageRow =
        context->rowOrder == kRowOrderBottomUp ? context->image->height - 1 - rowIndex : rowIndex;
    const std::vector<uint8_t> row = context->image->row(imageRow);
    std::memcpy(rowBuffer, row.data(), row.size());
    return ResultSuccess;
}

int32_t FLT_CALL releaseView(FltBitmap*, FltBitmap** converted, uint32_t*, uint8_t** rowBuffer, HostWord* state) {
    SaveContext* context = reinterpret_cast<SaveContext*>(*state);
    if (context != nullptr) ++context->outcome->releaseCalls;
    *converted = nullptr;
    *rowBuffer = nullptr;
    return 0;
}

}  // namespace

const ModuleLibrary& moduleUnderTest() { return loadedModule; }

int32_t identifyFile(const std::string& path, FltFileInfo* info) {
    const int32_t handle = KernelOpen(path.c_str(), kOpenBinary, kPermissionRead);
    if (handle < 0) return ResultOpenError;
    FltInfoRequest request = {};
    request.fileHandle = handle;
    request.fileInfo = info;
    const int32_t result = loadedModule.info(&request);
    KernelClose(handle);
    return result;
}

LoadOutcome loadFile(const std::string& path, const FltFileInfo& described, uint32_t readBufferSize) {
    LoadOutcome outcome;
    LoadContext context = {&described, &outcome};
    currentDescription = &described;
    FltBitmap bitmap = {};
    FltLoadRequest request = {};
    request.fileName = path.c_str();
    request.bitmap = &bitmap;
    request.rowCallback = &keepRow;
    request.infoCallback = &describeFromCache;
    request.readBufferSize = readBufferSize;
    request.userData = reinterpret_cast<HostWord>(&context);
    outcome.result = loadedModule.load(&request);
    KernelFreeBitmap(&bitmap);
    KernelDestroyPalette(bitmap.palette);
    return outcome;
}

SaveOutcome saveImage(const std::string& path, const TestImage& image, int32_t rowOrder) {
    SaveOutcome outcome;
    SaveContext context = {&image, rowOrder, {}, {}, &outcome};
    FltBitmap source = {};
    source.width = image.width;
    source.height = image.height;
    source.rowOrder = rowOrder;
    FltSaveRequest request = {};
    request.fileName = path.c_str();
    request.bitmap = &source;
    request.bitsPerPixel = 8;
    request.callbackArg1 = reinterpret_cast<HostWord>(&context);
    request.prepareCallback = &prepareView;
    request.fetchRowCallback = &fetchViewRow;
    request.releaseCallback = &releaseView;
    outcome.result = loadedModule.save(&request);
    return outcome;
}
