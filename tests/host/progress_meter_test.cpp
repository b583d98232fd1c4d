// The progress meter speaks only to a terminal: a large image saved or loaded with standard error on
// the null device or in a file shows nothing there.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/test_files.h"
#include "toolkit/host/progress_meter.h"

namespace {

TEST(ProgressMeter, QuietOnTheNullDeviceAndInAFile) {
#if defined(_WIN32)
    const char* nullDevice = "NUL";
#else
    const char* nullDevice = "/dev/null";
#endif
    TempFile file(".txt");
    for (const char* name : {nullDevice, file.c_str()}) {
        std::FILE* stream = std::fopen(name, "w");
        ASSERT_NE(stream, nullptr) << name;
        ProgressMeter meter;
        startProgress(&meter, stream, "saving", 8000, 8000);
        EXPECT_EQ(meter.stream, nullptr) << name;
        showProgress(&meter, 4000);
        endProgress(&meter);
        std::fclose(stream);
    }
    EXPECT_EQ(readFileBytes(file.path()), "");
}

}  // namespace
