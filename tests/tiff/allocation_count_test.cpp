// Native builds without sanitizers: this program's own malloc counts the largest block anyone in the
// process asks for (the companion, libtiff, the C++ runtime), so a test can show that a load is refused
// before any large allocation, not after one was granted.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "filter/result_codes.h"
#include "tests/support/module_library.h"
#include "tests/support/test_files.h"
#include "tests/tiff/companion_host.h"

extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* block, size_t size);
extern "C" void __libc_free(void* block);

namespace {

std::atomic<size_t> largestRequest{0};

void note(size_t size) {
    size_t seen = largestRequest.load(std::memory_order_relaxed);
    while (size > seen && !largestRequest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
}

}  // namespace

extern "C" void* malloc(size_t size) {
    note(size);
    return __libc_malloc(size);
}

extern "C" void* calloc(size_t count, size_t size) {
    note(count * size);
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* block, size_t size) {
    note(size);
    return __libc_realloc(block, size);
}

extern "C" void free(void* block) { __libc_free(block); }

namespace {

constexpr size_t kLargeBlock = size_t(1) << 20;

std::string regressionCase(const char* name) { return std::string(ZP_FUZZ_REGRESSIONS) + "/fuzz_load_preview/" + name; }

// A binary-header EPS whose TIFF declares a 1-bit row of half a billion pixels in one strip of a few
// PackBits bytes: the row alone would take 63 MB, and a row buffer four bytes a pixel 2 GB.
TEST(CompanionAllocations, HalfABillionPixelRowIsRefusedBeforeAnyLargeAllocation) {
    ModuleLibrary module;
    ASSERT_TRUE(loadModuleLibrary(programFolder() + "/ZPEPS80N.DLL", &module));
    const std::string eps = regressionCase("row-of-half-a-billion-pixels");
    ASSERT_EQ(readFileBytes(eps).size(), 302u);
    largestRequest = 0;
    FltFileInfo info;
    EXPECT_NE(describeFile(eps, &info, nullptr, module.info), ResultSuccess);
    const LoadedImage loaded = hostLoad(eps, 1, {}, module.load);
    EXPECT_EQ(loaded.result, ResultBadFormat);
    EXPECT_TRUE(loaded.rows.empty());
    EXPECT_LT(largestRequest.load(), kLargeBlock);
    unloadModuleLibrary(&module);
}

// The count is real: the same process's allocations of a large block are seen.
TEST(CompanionAllocations, TheCountSeesALargeBlock) {
    largestRequest = 0;
    void* block = std::malloc(kLargeBlock * 2);
    ASSERT_NE(block, nullptr);
    std::free(block);
    EXPECT_GE(largestRequest.load(), kLargeBlock * 2);
}

}  // namespace
