// The companion inside a window: the EPS module shows it the TIFF section of a larger file by exchanging
// the kernel's open, seek and close hooks. These hooks do the same here, so the companion must find the
// section's end by seeking, read nothing past it, and leave the one real handle open.
#include <gtest/gtest.h>

#include <cstring>

#include "filter/result_codes.h"
#include "tests/support/kernel_checks.h"
#include "tests/support/test_files.h"
#include "tests/support/tiff_files.h"
#include "tests/tiff/companion_host.h"

namespace {

struct Window {
    int32_t handle;
    int32_t offset;
    int32_t length;
    void* open;
    void* seek;
    void* close;
};

thread_local Window window;

int32_t previousSeek(int32_t offset, int32_t origin) {
    return reinterpret_cast<KernelSeekHook>(window.seek)(window.handle, offset, origin);
}

int32_t FLT_CALL windowOpen(const char*, int32_t, int32_t) {
    previousSeek(window.offset, kSeekFromStart);
    return window.handle;
}

int32_t FLT_CALL windowSeek(int32_t, int32_t offset, int32_t origin) {
    if (origin == kSeekFromStart) return previousSeek(window.offset + offset, kSeekFromStart) - window.offset;
    if (origin == kSeekFromEnd)
        return previousSeek(window.offset + window.length + offset, kSeekFromStart) - window.offset;
    return previousSeek(offset, origin) - window.offset;
}

int32_t FLT_CALL windowClose(int32_t) { return 0; }

// The window's hooks in place for one scope.
struct WindowHooks {
    WindowHooks(int32_t handle, int32_t offset, int32_t length) {
        window = Window{handle,
                        offset,
                        length,
                        reinterpret_cast<void*>(windowOpen),
                        reinterpret_cast<void*>(windowSeek),
                        reinterpret_cast<void*>(windowClose)};
        KernelSwapIoHooks(&window.open, nullptr, nullptr, &window.seek, &window.close);
    }
    ~WindowHooks() { KernelSwapIoHooks(&window.open, nullptr, nullptr, &window.seek, &window.close); }
};

struct WindowCase {
    const char* name;
    std::string tiff;
};

TEST(CompanionWindow, ReadsTheSectionAsAWholeFile) {
    ASSERT_NE(companion().load, nullptr);
    const KernelSnapshot before;
    // One TIFF with its directory after the data (libtiff's tools), one with it first (our writer).
    const WindowCase cases[] = {
        {"directory last", readFileBytes(std::string(ZP_TIFF_FIXTURES) + "/rgb-lzw.tif")},
        {"directory first", tinyTiffBytes(TinyTiff{})},
    };
    for (const WindowCase& c : cases) {
        TempFile plain(".tif");
        writeFileBytes(plain.path(), c.tiff);
        FltFileInfo expectedInfo;
        ASSERT_EQ(describeFile(plain.path(), &expectedInfo), ResultSuccess) << c.name;
        const int32_t rowBytes = (expectedInfo.width * expectedInfo.bitsPerPixel + 7) / 8;
        const LoadedImage expected = hostLoad(plain.path(), rowBytes);
        ASSERT_EQ(expected.result, ResultSuccess) << c.name;

        // Trailing bytes a reader that ignores the window's end would take for more of the file.
        TempFile eps(".eps");
        writeFileBytes(eps.path(), std::string(100, 'P') + c.tiff + std::string(50, '\xFF'));
        const int32_t handle = KernelOpen(eps.c_str(), kOpenBinary, kPermissionRead);
        ASSERT_GE(handle, 0);
        {
            const WindowHooks hooks(handle, 100, int32_t(c.tiff.size()));
            FltFileInfo info;
            bool handleLeftOpen = false;
            EXPECT_EQ(describeFile("any name", &info, &handleLeftOpen), ResultSuccess) << c.name;
            EXPECT_TRUE(handleLeftOpen) << c.name;
            EXPECT_EQ(std::memcmp(&info, &expectedInfo, sizeof info), 0) << c.name;
            const LoadedImage loaded = hostLoad("any name", rowBytes);
            EXPECT_EQ(loaded.result, ResultSuccess) << c.name;
            ASSERT_EQ(loaded.rows.size(), expected.rows.size()) << c.name;
            for (size_t r = 0; r < loaded.rows.size(); ++r)
                EXPECT_EQ(loaded.rows[r].bytes, expected.rows[r].bytes) << c.name << " row " << r;
        }
        EXPECT_EQ(KernelClose(handle), 0) << c.name << ": the companion must not have closed the EPS file";
    }
    expectNothingHeld(before);
}

}  // namespace
