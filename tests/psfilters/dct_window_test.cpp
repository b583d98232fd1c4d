// The platform's JPEG decoder fed as a chain feeds it: a window of the input at a time, each only as
// large as what the file input or the filter below holds. Every window size gives the same rows; a
// decoder that trusts libjpeg's count of unused bytes when asked for more reads some bytes twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "filter/result_codes.h"
#include "platform/jpeg_decoder.h"
#include "tests/psfilters/chain_run.h"
#include "tests/support/kernel_checks.h"

namespace {

struct Windows {
    const std::string* bytes;
    size_t at;
    size_t window;
};

const uint8_t* peekWindow(void* context, uint32_t* size) {
    Windows* w = static_cast<Windows*>(context);
    *size = uint32_t(std::min(w->window, w->bytes->size() - w->at));
    return reinterpret_cast<const uint8_t*>(w->bytes->data()) + w->at;
}

void consumeWindow(void* context, uint32_t count) { static_cast<Windows*>(context)->at += count; }

std::string decodeInWindows(const std::string& jpeg, size_t window, int32_t* result) {
    Windows w = {&jpeg, 0, window};
    const JpegInput input = {&w, peekWindow, consumeWindow};
    JpegDecoder* decoder = nullptr;
    JpegFrame frame = {};
    *result = openJpegDecoder(&input, -1, &decoder, &frame);
    std::string rows;
    if (*result != ResultSuccess) return rows;
    std::vector<uint8_t> row(frame.width * frame.components);
    for (uint32_t y = 0; y < frame.height && *result == ResultSuccess; ++y) {
        *result = readJpegRow(decoder, row.data());
        rows.append(reinterpret_cast<const char*>(row.data()), row.size());
    }
    closeJpegDecoder(decoder);
    return rows;
}

TEST(JpegDecoder, EveryInputWindowGivesTheSameRows) {
    const KernelSnapshot before;
    for (const char* name : {"dct-rgb420.jpg", "dct-rgb-restart.jpg", "dct-cmyk.jpg"}) {
        const std::string jpeg = fixture(name);
        int32_t whole = 0;
        const std::string expected = decodeInWindows(jpeg, jpeg.size(), &whole);
        ASSERT_EQ(whole, ResultSuccess) << name;
        for (size_t window : {size_t(1), size_t(7), size_t(64), size_t(512)}) {
            int32_t result = 0;
            EXPECT_EQ(decodeInWindows(jpeg, window, &result), expected) << name << " window " << window;
            EXPECT_EQ(result, ResultSuccess) << name << " window " << window;
        }
    }
    expectNothingHeld(before);
}

}  // namespace
